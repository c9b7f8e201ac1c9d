#include "pos_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

#include "accounts/auth.h"
#include "cart_pane.h"
#include "documents/receipt_printer.h"
#include "pane_split.h"
#include "payment_pane.h"
#include "product_grid_model.h"
#include "product_grid_view.h"
#include "product_tile_delegate.h"
#include "products/products_repo.h"
#include "sell_choice_dialog.h"
#include "ui/icons.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

namespace velastra {
namespace {

QString signedInUserId() {
    const auto user = Auth::currentUser();
    return user ? fieldText(*user, userfield::kId) : QString();
}

}  // namespace

POSScreen::POSScreen(std::shared_ptr<PrintService> printService, QWidget* parent)
    : ui::Screen(QStringLiteral("Caixa (POS)"), parent),
      _printService(std::move(printService)),
      _completion(
          _cart, [this](const Record& sale) { _print(sale); }, signedInUserId) {
    auto* clear = new QPushButton(ui::makeIcon(ui::Icon::ClearAll, ui::colors().primary, 20),
                                  QStringLiteral("Limpar"));
    clear->setCursor(Qt::PointingHandCursor);
    titleBar()->addAction(clear);
    connect(clear, &QPushButton::clicked, this, &POSScreen::_clearCart);

    _cart.setProducts(ProductsRepo::list());
    body()->addWidget(new PaneSplit(_productsPane(), _cartPane(), this));
    _completion.setBusyObserver([this](bool) { _paymentChanged(); });
    _showProducts();
    _cartChanged();
}

QWidget* POSScreen::_productsPane() {
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("productsPane"));
    auto* search =
        new ui::TextField(QStringLiteral("Pesquisar produto"), ui::TextField::Echo::Shown, pane);
    search->edit()->addAction(ui::makeIcon(ui::Icon::Search, ui::colors().onSurfaceVariant, 20),
                              QLineEdit::LeadingPosition);
    search->edit()->setClearButtonEnabled(true);
    connect(search->edit(), &QLineEdit::textChanged, this, &POSScreen::_setQuery);

    _model = new ProductGridModel(_cart, this);
    _grid = new ProductGridView(pane);
    _grid->setModel(_model);
    _grid->setItemDelegate(new ProductTileDelegate(_grid));
    connect(_grid, &ProductGridView::tapped, this, [this](const QModelIndex& index) {
        _showSellChoiceDialog(_model->product(index.row()));
    });

    auto* none = new QLabel(QStringLiteral("Sem produtos."), pane);
    none->setAlignment(Qt::AlignCenter);
    none->setObjectName(QStringLiteral("muted"));
    _gridOrNone = new QStackedWidget(pane);
    _gridOrNone->addWidget(_grid);
    _gridOrNone->addWidget(none);

    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(12);
    column->addWidget(search);
    column->addWidget(_gridOrNone, 1);
    return pane;
}

CartPane* POSScreen::_cartPane() {
    _cartView = new CartPane;
    connect(_cartView, &CartPane::decreasePressed, this, &POSScreen::_dec1);
    connect(_cartView, &CartPane::increasePressed, this, &POSScreen::_inc1);
    connect(_cartView, &CartPane::removePressed, this, &POSScreen::_remove);
    PaymentPane* payment = _cartView->payment();
    connect(payment, &PaymentPane::paymentChosen, this, &POSScreen::_choosePayment);
    connect(payment, &PaymentPane::amountEdited, this, &POSScreen::_setReceivedText);
    connect(payment, &PaymentPane::cancelPressed, this, &POSScreen::_clearCart);
    connect(payment, &PaymentPane::finishPressed, this, &POSScreen::_finishSale);
    return _cartView;
}

void POSScreen::_reloadProducts() {
    _cart.setProducts(ProductsRepo::list());
    _showProducts();
}

void POSScreen::_showProducts() {
    _model->reload();
    _gridOrNone->setCurrentIndex(_model->rowCount() == 0 ? 1 : 0);
}

void POSScreen::_setQuery(const QString& text) {
    _query = text;
    _model->setQuery(_query);
    _gridOrNone->setCurrentIndex(_model->rowCount() == 0 ? 1 : 0);
}

void POSScreen::_showSellChoiceDialog(const Record& product) {
    // The grid's record may be replaced while the dialog is open.
    const Record picked = product;
    SellChoiceDialog dialog(picked, this);
    dialog.exec();
    if (const std::optional<bool> isBox = dialog.choice()) {
        _addToCart(picked, *isBox);
    }
}

void POSScreen::_addToCart(const Record& product, bool isBox) {
    if (const auto refusal = _cart.addToCart(product, isBox)) {
        _toast(*refusal);
        return;
    }
    _cartChanged();
}

void POSScreen::_inc1(const QString& key) {
    if (const auto refusal = _cart.inc1(key)) {
        _toast(*refusal);
        return;
    }
    _cartChanged();
}

void POSScreen::_dec1(const QString& key) {
    _cart.dec1(key);
    _cartChanged();
}

void POSScreen::_remove(const QString& key) {
    _cart.remove(key);
    _cartChanged();
}

void POSScreen::_clearCart() {
    _cart.clearCart();
    _cartChanged();
}

void POSScreen::_choosePayment(const QString& code) {
    _cart.choosePayment(code);
    _paymentChanged();
}

void POSScreen::_setReceivedText(const QString& text) {
    _cart.setReceivedText(text);
    _paymentChanged();
}

void POSScreen::_finishSale() {
    const SaleOutcome outcome = _completion.finishSale();
    for (const QString& message : outcome.messages) {
        _toast(message);
    }
    if (outcome.completed) {
        // The completion has reloaded the cart's products and emptied the cart.
        _showProducts();
    }
    _cartChanged();
}

void POSScreen::_print(const Record& sale) {
    if (!_printService) {
        throw std::runtime_error("No printer is available.");
    }
    ReceiptPrinter::printSale(sale, *_printService);
}

void POSScreen::_cartChanged() {
    _cartView->showLines(_cart.lines());
    _model->cartChanged();
    _paymentChanged();
}

void POSScreen::_paymentChanged() {
    _cartView->payment()->showState(_cart, _completion.busy());
}

}  // namespace velastra
