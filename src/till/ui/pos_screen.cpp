#include "pos_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "accounts/auth.h"
#include "cart_pane.h"
#include "common/clock.h"
#include "common/labels.h"
#include "common/settings_values.h"
#include "common/shop.h"
#include "common/utils.h"
#include "documents/closing_slip_pdf.h"
#include "documents/receipt_printer.h"
#include "pane_split.h"
#include "payment_pane.h"
#include "product_grid_model.h"
#include "product_grid_view.h"
#include "product_tile_delegate.h"
#include "products/expiry.h"
#include "products/lots.h"
#include "products/products_repo.h"
#include "scan_listener.h"
#include "sell_choice_dialog.h"
#include "store/settings_keys.h"
#include "sync/sync_controller.h"
#include "sync/ui/server_status_line.h"
#include "till/cash_sessions.h"
#include "till/ui/cash_drawer_dialogs.h"
#include "till/ui/closing_slip.h"
#include "till/ui/closings_screen.h"
#include "ui/form_dialog.h"
#include "ui/icons.h"
#include "ui/screen_stack.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

namespace velastra {
namespace {

QString signedInUserId(Shop& shop) {
    const auto user = Auth::currentUser(shop);
    return user ? fieldText(*user, userfield::kId) : QString();
}

}  // namespace

POSScreen::POSScreen(Shop& shop, std::shared_ptr<PrintService> printService, QWidget* parent)
    : ui::Screen(QStringLiteral("Caixa (POS)"), parent),
      _shop(shop),
      _printService(std::move(printService)),
      _completion(
          shop, _cart, [this](const Record& sale) { return _print(sale); },
          [&shop] { return signedInUserId(shop); }) {
    auto* clear = new QPushButton(ui::makeIcon(ui::Icon::ClearAll, ui::colors().primary, 20),
                                  QStringLiteral("Limpar"));
    clear->setCursor(Qt::PointingHandCursor);
    _drawer =
        new QPushButton(ui::makeIcon(ui::Icon::Payments, ui::colors().primary, 20), QString());
    _drawer->setCursor(Qt::PointingHandCursor);
    _drawer->setToolTip(QStringLiteral("Abertura e fecho de caixa (F8)"));
    // An icon with its name as tooltip, so that the title bar still fits a narrow window; the
    // closings are also listed in "Relatórios".
    auto* closings =
        new QPushButton(ui::makeIcon(ui::Icon::Receipt, ui::colors().primary, 20), QString());
    closings->setToolTip(QStringLiteral("Fechos de caixa"));
    closings->setAccessibleName(QStringLiteral("Fechos de caixa"));
    closings->setCursor(Qt::PointingHandCursor);
    titleBar()->addAction(_drawer);
    titleBar()->addAction(closings);
    titleBar()->addAction(clear);
    connect(clear, &QPushButton::clicked, this, &POSScreen::_clearCart);
    connect(_drawer, &QPushButton::clicked, this, &POSScreen::_openOrCloseDrawer);
    connect(closings, &QPushButton::clicked, this,
            [this] { stack()->push(std::make_unique<ClosingsScreen>(_shop, _printService)); });

    _cart.setProducts(ProductsRepo::list(_shop));
    auto& server = _shop.part<sync::SyncController>();
    auto* status = new sync::ServerStatusLine(server);
    status->setContentsMargins(12, 4, 12, 0);
    body()->addWidget(status);
    _drawerHint = new QLabel(
        QStringLiteral("Caixa por abrir: conte o fundo de caixa e prima F8 (Abertura de caixa)."));
    _drawerHint->setObjectName(QStringLiteral("drawerHint"));
    _drawerHint->setContentsMargins(12, 4, 12, 0);
    body()->addWidget(_drawerHint);
    _showDrawer();
    body()->addWidget(new PaneSplit(_productsPane(), _cartPane(), this), 1);
    // Products and stock changed at another till: what is shown and counted follows.
    connect(&server, &sync::SyncController::recordsArrived, this, &POSScreen::_reloadProducts);
    _completion.setBusyObserver([this](bool) { _paymentChanged(); });
    _completion.setConfirm([this](const QString& question) {
        ui::FormDialog dialog(QStringLiteral("Finalizar Venda"), QStringLiteral("Confirmar"), this);
        dialog.setObjectName(QStringLiteral("receivedTooHigh"));
        dialog.addText(question);
        return dialog.exec() == QDialog::Accepted;
    });
    _showProducts();
    _cartChanged();

    _scanner = new ScanListener(this);
    _scanner->setKnownCode(
        [this](const QString& code) { return !_cart.productsByBarcode(code).empty(); });
    connect(_scanner, &ScanListener::scanned, this, &POSScreen::_scan);
    const auto key = [this](QKeySequence sequence, std::function<void()> action) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
    };
    // What the search holds is selected, so that the next code or name typed replaces it.
    key(QKeySequence(Qt::Key_F2), [this] {
        _focusSearch();
        _search->selectAll();
    });
    key(QKeySequence(Qt::Key_F4), [this] {
        QLineEdit* amount = _cartView->payment()->amountField();
        amount->setFocus(Qt::ShortcutFocusReason);
        amount->selectAll();
    });
    key(QKeySequence(Qt::Key_F8), [this] { _openOrCloseDrawer(); });
    key(QKeySequence(Qt::Key_F12), [this] {
        if (_cartView->payment()->finishButton()->isEnabled()) {
            _finishSale();
        }
    });
    // The search has the focus as soon as the screen is shown.
    QTimer::singleShot(0, this, &POSScreen::_focusSearch);
}

QWidget* POSScreen::_productsPane() {
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("productsPane"));
    auto* search =
        new ui::TextField(QStringLiteral("Pesquisar produto"), ui::TextField::Echo::Shown, pane);
    search->edit()->addAction(ui::makeIcon(ui::Icon::Search, ui::colors().onSurfaceVariant, 20),
                              QLineEdit::LeadingPosition);
    search->edit()->setClearButtonEnabled(true);
    search->edit()->setToolTip(QStringLiteral("Pesquisar produto (F2)"));
    _search = search->edit();
    connect(_search, &QLineEdit::textChanged, this, &POSScreen::_setQuery);
    // Enter takes the product whose code was typed, else the one product the search shows;
    // Esc empties the search.
    connect(_search, &QLineEdit::returnPressed, this, &POSScreen::_takeSearch);
    auto* clearSearch = new QShortcut(QKeySequence(Qt::Key_Escape), _search);
    clearSearch->setContext(Qt::WidgetShortcut);
    connect(clearSearch, &QShortcut::activated, this, [this] {
        // An empty search has nothing to empty: Esc goes back, as elsewhere on the till.
        if (_search->text().isEmpty() && escapeGoesBack()) {
            goBack();
        } else {
            _search->clear();
        }
    });

    _model = new ProductGridModel(_cart, this);
    _grid = new ProductGridView(pane);
    _grid->setModel(_model);
    _grid->setItemDelegate(new ProductTileDelegate(_grid));
    connect(_grid, &ProductGridView::tapped, this,
            [this](const QModelIndex& index) { _pick(_model->product(index.row()), false); });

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
    connect(_cartView, &CartPane::quantityTyped, this, &POSScreen::_setQty);
    connect(_cartView, &CartPane::quantityUnreadable, this, [this](const QString& text) {
        _toast(QStringLiteral("Quantidade inválida: ") + text +
               QStringLiteral(". Indique um número inteiro."));
        _cartChanged();  // the line shows its quantity again
        _focusSearch();
    });
    PaymentPane* payment = _cartView->payment();
    connect(payment, &PaymentPane::paymentChosen, this, &POSScreen::_choosePayment);
    connect(payment, &PaymentPane::amountEdited, this, &POSScreen::_setReceivedText);
    connect(payment, &PaymentPane::refEdited, this,
            [this](const QString& text) { _cart.setPaymentRef(text); });
    connect(payment, &PaymentPane::cancelPressed, this, &POSScreen::_clearCart);
    connect(payment, &PaymentPane::finishPressed, this, &POSScreen::_finishSale);
    return _cartView;
}

void POSScreen::_reloadProducts() {
    _cart.setProducts(ProductsRepo::list(_shop));
    _showProducts();
}

void POSScreen::_showProducts() {
    qint64 warnDays = kDefaultExpiryWarnDays;
    try {
        warnDays = std::max<qint64>(settingWhole(_shop, settings::kExpiryWarnDays, warnDays), 0);
    } catch (const std::exception& error) {
        // A setting that is not a number: the tiles warn with the usual window.
        std::cerr << error.what() << '\n';
    }
    _model->setExpiryRules(clock::now().date(), warnDays);
    _model->reload();
    _gridOrNone->setCurrentIndex(_model->rowCount() == 0 ? 1 : 0);
}

void POSScreen::_setQuery(const QString& text) {
    _query = text;
    _model->setQuery(_query);
    _gridOrNone->setCurrentIndex(_model->rowCount() == 0 ? 1 : 0);
}

void POSScreen::_pick(const Record& product, bool oneUnit) {
    // The grid's record may be replaced while a dialog is open.
    const Record picked = product;
    if (_mayBeSold(picked)) {
        if (oneUnit || !Cart::canSellBox(picked)) {
            _addToCart(picked, false);
        } else {
            _showSellChoiceDialog(picked);
        }
    }
    _focusSearch();
}

void POSScreen::_scan(const QString& code) {
    // A code typed slowly into the amount field has been taken back out of it: the amount is
    // what the field shows again.
    const QString amount = _cartView->payment()->amountField()->text();
    if (amount != _cart.receivedText()) {
        _setReceivedText(amount);
    }
    const std::vector<const Record*> products = _cart.productsByBarcode(code);
    if (products.empty()) {
        _refuse(QStringLiteral("Código não encontrado: ") + code + QStringLiteral("."));
        return;
    }
    if (products.size() > 1) {
        // Neither is taken for the other: the search shows them all, for the cashier to tap.
        QStringList names;
        for (const Record* product : products) {
            names << fieldText(*product, "name");
        }
        _search->setText(code);
        _refuse(QStringLiteral("O código ") + code + QStringLiteral(" pertence a ") +
                names.join(QStringLiteral(" e a ")) + QStringLiteral(": escolha o produto."));
        return;
    }
    _pick(*products.front(), true);
}

void POSScreen::_takeSearch() {
    const QString typed = _search->text().trimmed();
    if (typed.isEmpty()) {
        return;
    }
    // The search is emptied for the next code before the product goes in, so that a question
    // about it leaves a clean field behind.
    if (!_cart.productsByBarcode(typed).empty()) {
        _search->clear();
        _scan(typed);
        return;
    }
    if (_model->rowCount() == 1) {
        const Record product = _model->product(0);
        _search->clear();
        _pick(product, false);
        return;
    }
    // Left in the search to be put right, and selected so that the next code replaces it.
    _search->selectAll();
    if (_model->rowCount() > 1) {
        _refuse(QStringLiteral("%1 produtos correspondem a \"%2\": escolha um.")
                    .arg(_model->rowCount())
                    .arg(typed));
    } else if (!typed.contains(QLatin1Char(' ')) &&
               std::any_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.isDigit(); })) {
        _refuse(QStringLiteral("Código não encontrado: ") + typed + QStringLiteral("."));
    } else {
        _refuse(QStringLiteral("Nenhum produto corresponde a \"") + typed + QStringLiteral("\"."));
    }
}

void POSScreen::_refuse(const QString& why) {
    _cartView->showNote(why, true);
    _toast(why);
}

bool POSScreen::_mayBeSold(const Record& product, qint64 units) {
    // The lot the next unit would come from: good lots go first, so expired units left on the
    // shelf are only pointed out, for write-off.
    const QDate today = clock::now().date();
    const std::vector<Lot> lots = lotsOf(product);
    const std::optional<LotUnits> expired =
        expiredLotReached(lots, _cart.unitsInCart(fieldText(product, "id")) + units, today);
    if (!expired) {
        if (const std::vector<Lot> stale = expiredLots(lots, today); !stale.empty()) {
            _toast(QStringLiteral("Atenção: o lote %1 deste produto expirou em %2 (%3 un.): "
                                  "abata-o em Movimentos.")
                       .arg(lotLabel(stale.front().code), Utils::dateYmd(*stale.front().expiry))
                       .arg(stale.front().units));
        }
        return true;
    }
    const QString date = Utils::dateYmd(*expired->expiry);
    const QString notice = expired->code.isEmpty() ? QStringLiteral("Produto expirado em ") + date
                                                   : QStringLiteral("Lote ") + expired->code +
                                                         QStringLiteral(" expirado em ") + date;
    const std::optional<Record> user = Auth::currentUser(_shop);
    const QString role = user ? fieldText(*user, userfield::kRole) : QString();
    if (role != QLatin1String(kRoleAdmin) && role != QLatin1String(kRolePharmacist)) {
        _refuse(notice + QStringLiteral(". Não pode ser vendido."));
        return false;
    }
    ui::FormDialog question(QStringLiteral("Vender ") + fieldText(product, "name"),
                            QStringLiteral("Vender"), this);
    question.addText(notice + QStringLiteral(". Vender mesmo assim?"));
    return question.exec() == QDialog::Accepted;
}

void POSScreen::_showSellChoiceDialog(const Record& product) {
    SellChoiceDialog dialog(product, this);
    dialog.exec();
    if (const std::optional<bool> isBox = dialog.choice()) {
        _addToCart(product, *isBox);
    }
}

void POSScreen::_addToCart(const Record& product, bool isBox) {
    if (const auto refusal = _cart.addToCart(product, isBox)) {
        _refuse(*refusal);
        return;
    }
    const QString key = Cart::lineKey(fieldText(product, "id"), isBox);
    if (const CartLine* line = _cart.line(key)) {
        // Counted against the scanner's beeps: each addition names its line and quantity.
        _cartView->showNote(QStringLiteral("+1 ") + line->name + QStringLiteral("  (") +
                                QString::number(line->qty) + QStringLiteral(")"),
                            false);
    }
    _cartChanged(key);
}

// Whether the cart line may grow by `items`: what the guard at the tiles asks of its units.
bool POSScreen::_lineMayGrow(const QString& key, qint64 items) {
    const CartLine* line = _cart.line(key);
    const Record* product = line != nullptr ? _cart.product(line->productId) : nullptr;
    return items <= 0 || product == nullptr || _mayBeSold(*product, items * line->unitsPerItem);
}

void POSScreen::_inc1(const QString& key) {
    if (!_lineMayGrow(key, 1)) {
        return;
    }
    if (const auto refusal = _cart.inc1(key)) {
        _toast(*refusal);
        return;
    }
    _cartChanged();
}

void POSScreen::_setQty(const QString& key, qint64 qty) {
    const CartLine* line = _cart.line(key);
    if (line != nullptr && !_lineMayGrow(key, qty - line->qty)) {
        _cartChanged();  // the quantity typed goes back to the line's
        _focusSearch();
        return;
    }
    if (const auto refusal = _cart.setQty(key, qty)) {
        _toast(*refusal);
    }
    _cartChanged();
    _focusSearch();
}

void POSScreen::_dec1(const QString& key) {
    _cart.dec1(key);
    _cartChanged();
}

void POSScreen::_remove(const QString& key) {
    _cart.remove(key);
    _cartChanged();
    // The line, which may have had the focus, is gone.
    _focusSearch();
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
    if (!text.isEmpty() && !_lastChange.isEmpty()) {
        // The next customer's amount: the last sale's change has been counted out.
        _lastChange.clear();
        _cartView->payment()->showLastChange(_lastChange);
    }
    _paymentChanged();
}

void POSScreen::_finishSale() {
    const bool cash = _cart.payment() == QLatin1String(kPaymentCash);
    const double change = _cart.change();
    const SaleOutcome outcome = _completion.finishSale();
    for (const QString& message : outcome.messages) {
        _toast(message);
    }
    if (outcome.completed) {
        // The completion has read the products sold again and emptied the cart. The change
        // stays in sight while it is counted out; the next customer starts with cash.
        if (outcome.catalogueReloaded) {
            _showProducts();
        } else {
            _model->cartChanged();
        }
        _lastChange = cash ? Utils::money(change) : QString();
        _cart.choosePayment(QString::fromLatin1(kPaymentCash));
    }
    _cartChanged();
    if (outcome.completed) {
        _focusSearch();
    }
}

QString POSScreen::_print(const Record& sale) {
    if (!_printService) {
        throw std::runtime_error("No printer is available.");
    }
    return ReceiptPrinter::printSale(_shop, sale, *_printService);
}

void POSScreen::_showDrawer() {
    try {
        _opening = CashSessions::openSession(_shop, signedInUserId(_shop));
    } catch (const std::exception& error) {
        _opening.reset();
        _showFailure(error);
    }
    _drawer->setText(_opening ? QStringLiteral("Fechar caixa") : QStringLiteral("Abrir caixa"));
    _drawerHint->setVisible(!_opening);
}

void POSScreen::_openOrCloseDrawer() {
    try {
        if (!_opening) {
            if (const auto opening = askToOpenDrawer(_shop, signedInUserId(_shop), this)) {
                _toast(QStringLiteral("Caixa aberta. Fundo de caixa: ") +
                       Utils::money(fieldReal(*opening, cashfield::kFloat)));
            }
        } else if (const auto closing = askToCloseDrawer(_shop, *_opening, this)) {
            _toast(QStringLiteral("Caixa fechada. Diferença: ") +
                   differenceText(fieldReal(*closing, cashfield::kDifference)));
            if (_printService) {
                const QString printerFailure = printClosingSlip(_shop, *closing, *_printService);
                if (!printerFailure.isEmpty()) {
                    _toast(printerFailure);
                }
            }
        }
    } catch (const std::exception& error) {
        _showFailure(error);
    }
    _showDrawer();
    _focusSearch();
}

void POSScreen::_cartChanged(const QString& changedKey) {
    // Going back empties the cart: Esc goes back only from an empty one; the arrow always.
    setEscapeGoesBack(_cart.isEmpty());
    if (!_cart.isEmpty()) {
        _lastChange.clear();
    } else {
        _cartView->showNote(QString(), false);
    }
    _cartView->showLines(_cart.lines(), changedKey);
    _cartView->payment()->showLastChange(_lastChange);
    _model->cartChanged();
    _paymentChanged();
}

void POSScreen::_focusSearch() {
    // After a dialog, the till's window takes the keys again even where no window manager
    // hands them back, so that F2, F4 and F12 keep working.
    if (isVisible() && !window()->isActiveWindow()) {
        window()->activateWindow();
    }
    _search->setFocus(Qt::OtherFocusReason);
}

void POSScreen::_paymentChanged() {
    _cartView->payment()->showState(_cart, _completion.busy());
}

}  // namespace velastra
