#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "till/cart.h"

namespace velastra {

class Shop;

// What finishing a sale tells the screen.
struct SaleOutcome {
    // Transient messages, in the order in which they are to be shown.
    QStringList messages;
    // The sale was stored, its stock reduced, the products sold read again and the cart
    // emptied.
    bool completed = false;
    // The whole catalogue was read again, not only the products sold.
    bool catalogueReloaded = false;
};

// Turns the till's cart into a stored sale: checks the cart and the payment, stores the sale
// with the next receipt number, takes the units sold off the stock with the reason "Venda",
// prints its receipt, reads the products sold again and empties the cart.
class SaleCompletion final {
public:
    // Prints a stored sale and returns when it was sent, or when the print dialog has closed;
    // returns why the till's chosen printer failed when the dialog had to open instead (empty
    // otherwise); throws on any other failure.
    using PrintReceipt = std::function<QString(const Record& sale)>;
    // The signed-in user's id; empty when nobody is signed in.
    using CurrentUserId = std::function<QString()>;

    SaleCompletion(Shop& shop, Cart& cart, PrintReceipt printReceipt, CurrentUserId currentUserId);

    // True while finishSale() runs; the screen disables its payment buttons meanwhile.
    bool busy() const { return _busy; }
    // Called with the new value each time busy() changes.
    void setBusyObserver(std::function<void(bool)> observer) {
        _busyObserver = std::move(observer);
    }
    // Asks the cashier a yes-or-no question before the sale is stored, such as whether a cash
    // amount far above the total (received_bound.h) was really received; true goes on. Without
    // one, such a sale is not finished.
    using Confirm = std::function<bool(const QString& question)>;
    void setConfirm(Confirm confirm) { _confirm = std::move(confirm); }

    // Finishes the sale in the cart. Works from one snapshot of the cart taken at its start,
    // so the cart's buttons, which stay usable while the print dialog is open, change
    // neither what is stored nor what is taken off the stock. Returns nothing at all while a
    // previous call is still running. A failure before the sale is stored, or a question
    // answered no, leaves the cart as it is and nothing stored. Once the sale is stored it is
    // done: a failed print, a chosen printer that failed (before the dialog opened instead) or
    // a failed stock change is reported ("Venda Nº N registada, mas o stock não foi
    // actualizado: " and why) and the cart is emptied all the same; the stock changes still
    // missing are made from the sale's journal (stock_journal.h).
    SaleOutcome finishSale();

private:
    void setBusy(bool busy);
    void completeSale(CartContents sold, SaleOutcome& outcome);

    Shop& _shop;
    Cart& _cart;
    PrintReceipt _printReceipt;
    CurrentUserId _currentUserId;
    std::function<void(bool)> _busyObserver;
    Confirm _confirm;
    bool _busy = false;
};

}  // namespace velastra
