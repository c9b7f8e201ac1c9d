#pragma once

#include <QWidget>

#include <vector>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace velastra {

struct CartLine;
class PaymentPane;

// The till's cart: the heading "Carrinho", the lines in cart order (or "Sem itens no
// carrinho."), and the payment pane below them. A cart holds a handful of lines, so each is a
// row of ordinary widgets.
class CartPane final : public QWidget {
    Q_OBJECT
public:
    explicit CartPane(QWidget* parent = nullptr);

    void showLines(const std::vector<CartLine>& lines);
    PaymentPane* payment() const { return _payment; }

signals:
    void decreasePressed(const QString& key);
    void increasePressed(const QString& key);
    void removePressed(const QString& key);
    void quantityTyped(const QString& key, qint64 qty);
    void quantityUnreadable(const QString& text);

private:
    QStackedWidget* _content;
    QLabel* _empty;
    QWidget* _list;
    QVBoxLayout* _rows;
    PaymentPane* _payment;
};

}  // namespace velastra
