#pragma once

#include <QWidget>

#include <vector>

class QLabel;
class QScrollArea;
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

    // The line `changedKey` (when given) is marked and scrolled into sight: the one a scan or
    // a pick has just added to.
    void showLines(const std::vector<CartLine>& lines, const QString& changedKey = QString());
    // Under the heading: what the last scan or pick added, or why it added nothing.
    void showNote(const QString& text, bool refused);
    QLabel* note() const { return _note; }
    PaymentPane* payment() const { return _payment; }

signals:
    void decreasePressed(const QString& key);
    void increasePressed(const QString& key);
    void removePressed(const QString& key);
    void quantityTyped(const QString& key, qint64 qty);
    void quantityUnreadable(const QString& text);

private:
    QLabel* _note;
    QScrollArea* _scroll;
    QStackedWidget* _content;
    QLabel* _empty;
    QWidget* _list;
    QVBoxLayout* _rows;
    PaymentPane* _payment;
};

}  // namespace velastra
