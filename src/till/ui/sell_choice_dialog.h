#pragma once

#include <QDialog>

#include <optional>

#include "common/record_access.h"

class QPushButton;

namespace velastra {

// Asks how a product is to be sold: "Vender Unidade", always offered, or "Vender Caixa",
// offered only when the product has a box price and a box size. Either button closes the
// dialog; closing it any other way chooses nothing. The button with the focus is the one
// highlighted and the one Enter presses: "Vender Unidade" at first.
class SellChoiceDialog final : public QDialog {
    Q_OBJECT
public:
    SellChoiceDialog(const Record& product, QWidget* parent);

    // True for a box, false for a unit; nothing when the dialog was dismissed.
    std::optional<bool> choice() const { return _choice; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(bool isBox);
    void highlight(QPushButton* button);

    QPushButton* _unit = nullptr;
    QPushButton* _box = nullptr;
    std::optional<bool> _choice;
};

}  // namespace velastra
