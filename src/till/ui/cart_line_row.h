#pragma once

#include <QFrame>

#include "ui/icons.h"

class QToolButton;

namespace velastra {

struct CartLine;

// One line of the cart: its name, "price  ×  qty  =  line total", and the buttons
// "Diminuir", "Aumentar" and "Remover", which are always enabled.
class CartLineRow final : public QFrame {
    Q_OBJECT
public:
    explicit CartLineRow(const CartLine& line, QWidget* parent = nullptr);

    const QString& key() const { return _key; }

signals:
    void decreasePressed(const QString& key);
    void increasePressed(const QString& key);
    void removePressed(const QString& key);

private:
    QToolButton* iconButton(ui::Icon icon, const QString& tooltip);

    QString _key;
};

}  // namespace velastra
