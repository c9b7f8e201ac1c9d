#pragma once

#include <QVariantAnimation>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velastra {

class Cart;

// The bottom of the till's cart pane: the payment method, the amount received with the
// change under it, the total, and "Cancelar Venda" and "Finalizar Venda". It shows what it is
// given and reports what the user does; the screen decides.
class PaymentPane final : public QWidget {
    Q_OBJECT
public:
    explicit PaymentPane(QWidget* parent = nullptr);

    // Shows the cart's payment, amount, change and total. Both buttons are disabled while a
    // sale is being finished and while the total is 0; the finish button then spins.
    void showState(const Cart& cart, bool busy);
    // The change of the cash sale just finished, in large type, for the cashier to count out;
    // hidden when `change` is empty.
    void showLastChange(const QString& change);

    QLineEdit* amountField() const { return _amount; }
    // "Referência", shown for the methods that take one.
    QLineEdit* refField() const { return _ref; }
    QPushButton* finishButton() const { return _finish; }
    QPushButton* cancelButton() const { return _cancel; }

signals:
    void paymentChosen(const QString& code);
    void amountEdited(const QString& text);
    void refEdited(const QString& text);
    void cancelPressed();
    void finishPressed();

private:
    void setSpinning(bool spinning);

    QComboBox* _payment;
    QLabel* _amountLabel;
    QLineEdit* _amount;
    QLabel* _changeHint;
    QLabel* _refLabel;
    QLineEdit* _ref;
    QLabel* _total;
    QLabel* _lastChange;
    QPushButton* _cancel;
    QPushButton* _finish;
    QIcon _finishIcon;
    QVariantAnimation _spin;
};

}  // namespace velastra
