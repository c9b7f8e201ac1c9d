#pragma once

#include <QString>

#include <memory>

#include "common/record_access.h"
#include "till/cart.h"
#include "till/sale_completion.h"
#include "ui/screen.h"

class QStackedWidget;

namespace velastra {

class CartPane;
class PrintService;
class ProductGridModel;
class ProductGridView;

// The till: a searchable grid of products, the cart and the payment pane. Picking a product
// asks whether to sell a unit or a box; finishing stores the sale, prints its receipt through
// `printService` and takes the units sold off the stock. The cart lives as long as the screen.
class POSScreen final : public ui::Screen {
    Q_OBJECT
public:
    // Without a print service every sale is stored with its printing reported as failed.
    explicit POSScreen(std::shared_ptr<PrintService> printService, QWidget* parent = nullptr);

private:
    QWidget* _productsPane();
    CartPane* _cartPane();

    void _reloadProducts();
    void _showProducts();
    void _setQuery(const QString& text);

    void _showSellChoiceDialog(const Record& product);
    void _addToCart(const Record& product, bool isBox);
    void _inc1(const QString& key);
    void _dec1(const QString& key);
    void _remove(const QString& key);
    void _clearCart();
    void _choosePayment(const QString& code);
    void _setReceivedText(const QString& text);
    void _finishSale();

    void _cartChanged();
    void _paymentChanged();

    void _print(const Record& sale);

    std::shared_ptr<PrintService> _printService;
    Cart _cart;
    SaleCompletion _completion;
    QString _query;

    ProductGridModel* _model = nullptr;
    ProductGridView* _grid = nullptr;
    QStackedWidget* _gridOrNone = nullptr;
    CartPane* _cartView = nullptr;
};

}  // namespace velastra
