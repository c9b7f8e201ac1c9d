#pragma once

#include <QFrame>

#include "ui/icons.h"

class QToolButton;

namespace velastra {

struct CartLine;

// One line of the cart: its name, "price  ×  qty  =  line total", and the buttons
// "Diminuir", "Aumentar" and "Remover", which are always enabled, around the quantity, which
// can also be typed.
class CartLineRow final : public QFrame {
    Q_OBJECT
public:
    explicit CartLineRow(const CartLine& line, QWidget* parent = nullptr);

    const QString& key() const { return _key; }

signals:
    void decreasePressed(const QString& key);
    void increasePressed(const QString& key);
    void removePressed(const QString& key);
    // A quantity typed into the line and confirmed (Enter, or the focus moving on).
    void quantityTyped(const QString& key, qint64 qty);
    // A confirmed text that is no whole number ("1,5", "-2"): not read from its digits.
    void quantityUnreadable(const QString& text);

protected:
    // Delete on the line, or on one of its buttons, removes it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QToolButton* iconButton(ui::Icon icon, const QString& tooltip);

    QString _key;
};

}  // namespace velastra
