#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "common/record_access.h"
#include "till/cart.h"
#include "till/sale_completion.h"
#include "ui/screen.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace velastra {

class Shop;

class CartPane;
class PrintService;
class ProductGridModel;
class ProductGridView;
class ScanListener;

// The till: a searchable grid of products, the cart and the payment pane. Picking a product
// asks whether to sell a unit or a box (when it can be sold by the box at all); a barcode
// scanned anywhere on the screen puts one unit in the cart. Finishing stores the sale, takes
// the units sold off the stock and prints its receipt through `printService`. Everything can
// be done from the keyboard: F2 searches, F4 goes to the amount, F12 finishes, F8 opens or
// closes the cashier's drawer ("Abertura de caixa", "Fecho de caixa"). The cart lives as long
// as the screen.
class POSScreen final : public ui::Screen {
    Q_OBJECT
public:
    // Without a print service every sale is stored with its printing reported as failed.
    POSScreen(Shop& shop, std::shared_ptr<PrintService> printService, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return _search; }
    // "Abrir caixa" while the signed-in cashier's drawer is not open, else "Fechar caixa".
    QPushButton* drawerButton() const { return _drawer; }
    ScanListener* scanListener() const { return _scanner; }

private:
    Shop& _shop;
    QWidget* _productsPane();
    CartPane* _cartPane();

    void _reloadProducts();
    void _showProducts();
    void _setQuery(const QString& text);

    // A product chosen on the grid, by Enter in the search or by its barcode: the expiry
    // check first, then the sell choice when a box can be sold, else one unit.
    void _pick(const Record& product, bool oneUnit);
    void _scan(const QString& code);
    // Enter in the search: the product whose code was typed, else the one product shown.
    void _takeSearch();
    // Why a scan, a typed code or a pick added nothing: beside the cart and in the message bar.
    void _refuse(const QString& why);
    // Whether `units` more of the product may go into the cart: the expiry guard on the lot
    // they would come from.
    bool _mayBeSold(const Record& product, qint64 units = 1);
    bool _lineMayGrow(const QString& key, qint64 items);
    void _showSellChoiceDialog(const Record& product);
    void _addToCart(const Record& product, bool isBox);
    void _setQty(const QString& key, qint64 qty);
    void _inc1(const QString& key);
    void _dec1(const QString& key);
    void _remove(const QString& key);
    void _clearCart();
    void _choosePayment(const QString& code);
    void _setReceivedText(const QString& text);
    void _finishSale();

    // `changedKey`: the cart line just added to, marked for the cashier's eye.
    void _cartChanged(const QString& changedKey = QString());
    void _paymentChanged();
    void _focusSearch();

    QString _print(const Record& sale);
    // The drawer of the signed-in cashier at this till, read again.
    void _showDrawer();
    void _openOrCloseDrawer();

    std::shared_ptr<PrintService> _printService;
    Cart _cart;
    SaleCompletion _completion;
    QString _query;
    QString _lastChange;  // of the cash sale just finished, until the next product goes in

    QLineEdit* _search = nullptr;
    QPushButton* _drawer = nullptr;
    QLabel* _drawerHint = nullptr;
    std::optional<Record> _opening;  // the open drawer's opening
    ScanListener* _scanner = nullptr;
    ProductGridModel* _model = nullptr;
    ProductGridView* _grid = nullptr;
    QStackedWidget* _gridOrNone = nullptr;
    CartPane* _cartView = nullptr;
};

}  // namespace velastra
