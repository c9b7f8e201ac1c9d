#include "sale_completion.h"

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

#include "common/box_names.h"
#include "common/labels.h"
#include "common/money.h"
#include "common/payment_ref.h"
#include "common/repo_error.h"
#include "common/shop.h"
#include "common/utils.h"
#include "products/products_repo.h"
#include "store/settings_keys.h"
#include "till/received_bound.h"
#include "till/sale_lines.h"
#include "till/sales_repo.h"
#include "till/stock_journal.h"

namespace velastra {
SaleCompletion::SaleCompletion(Shop& shop, Cart& cart, PrintReceipt printReceipt,
                               CurrentUserId currentUserId)
    : _shop(shop),
      _cart(cart),
      _printReceipt(std::move(printReceipt)),
      _currentUserId(std::move(currentUserId)) {}

void SaleCompletion::setBusy(bool busy) {
    _busy = busy;
    if (_busyObserver) {
        _busyObserver(busy);
    }
}

SaleOutcome SaleCompletion::finishSale() {
    SaleOutcome outcome;
    if (_busy) {
        return outcome;
    }
    setBusy(true);
    try {
        completeSale(_cart.contents(), outcome);
    } catch (const std::exception& error) {
        outcome.messages << QStringLiteral("Ocorreu um erro inesperado: ") + errorText(error);
    }
    setBusy(false);
    return outcome;
}

void SaleCompletion::completeSale(CartContents sold, SaleOutcome& outcome) {
    if (sold.lines.empty()) {
        outcome.messages << QStringLiteral("Carrinho vazio.");
        return;
    }
    const bool cash = sold.payment == QLatin1String(kPaymentCash);
    if (cash) {
        const money::TypedAmount typed = money::readTypedAmount(sold.receivedText);
        if (typed.status == money::TypedAmount::Status::Empty) {
            outcome.messages << QStringLiteral("Por favor, insira o valor recebido.");
            return;
        }
        if (typed.status == money::TypedAmount::Status::TwoSeparators) {
            outcome.messages << money::twoSeparatorsMessage(sold.receivedText);
            return;
        }
        // At the cents shown: the total typed exactly as shown is enough.
        if (money::toCents(sold.received()) < money::toCents(sold.total())) {
            outcome.messages << QStringLiteral("Dinheiro insuficiente. Total: ") +
                                    Utils::money(sold.total());
            return;
        }
        if (const auto question = receivedTooHighQuestion(sold.received(), sold.total())) {
            // Declined: the amount stays in the field, to be corrected.
            if (!_confirm || !_confirm(*question)) {
                return;
            }
        }
    } else {
        // Card and mobile money take the total at the moment the sale is finished, whatever
        // the cart was when the method was chosen; the field shows the amount stored.
        sold.receivedText = Cart::amountText(sold.total());
        _cart.setReceivedText(sold.receivedText);
    }

    const QString userId = _currentUserId ? _currentUserId() : QString();
    if (userId.isEmpty()) {
        outcome.messages << QStringLiteral("Erro: não foi possível identificar o utilizador.");
        return;
    }

    // What an earlier sale or void left undone is done first, so that its journal is not
    // replaced by this sale's.
    settleStockJournalToConsole(_shop);
    const auto reduction = stockReduction(sold.lines);
    // Planned before the sale is stored, so that its items say which lots they came from.
    QStringList gone;
    StockJournal journal = planStockChanges(_shop, StockJournal::Kind::Sale, QString(),
                                            QStringLiteral("Venda"), userId, reduction, &gone);
    store::ValueList items = saleItems(sold.lines);
    noteItemLots(items, journal);
    const QString saleId = SalesRepo::createSale(
        _shop, std::move(items), sold.payment, userId, sold.total(), sold.received(), sold.change(),
        [&](const QString& id) {
            journal.saleId = id;
            return std::vector<std::pair<store::Key, Value>>{
                {store::Key(settings::kStockPending), journal.toValue()}};
        },
        paymentTakesRef(sold.payment) ? sold.paymentRef.trimmed() : QString());

    // The sale is stored: from here on nothing stores it again. The stock goes down before
    // the print dialog opens, which may stay open for minutes; what a crash or a failure
    // leaves undone is completed from the journal.
    const std::optional<Record> stored = SalesRepo::get(_shop, saleId);
    QString stockFailure;
    try {
        applyStockJournal(_shop, journal);
        if (!gone.isEmpty()) {
            stockFailure = QStringLiteral("Produto não encontrado.");
        }
    } catch (const std::exception& error) {
        stockFailure = errorText(error);
    }

    try {
        if (stored) {
            const QString printerFailure = _printReceipt(*stored);
            if (!printerFailure.isEmpty()) {
                outcome.messages << printerFailure;
            }
        }
    } catch (const std::exception& error) {
        outcome.messages << QStringLiteral("Venda concluída, mas impressão falhou: ") +
                                errorText(error);
    }

    // Only the stock of the products sold has changed: those are read again, not the whole
    // catalogue, unless one of them has gone meanwhile.
    for (const ProductUnits& entry : reduction) {
        const QString& productId = entry.productId;
        std::optional<Record> fresh = ProductsRepo::get(_shop, productId);
        if (!fresh || !_cart.replaceProduct(std::move(*fresh))) {
            _cart.setProducts(ProductsRepo::list(_shop));
            outcome.catalogueReloaded = true;
            break;
        }
    }

    if (!stockFailure.isEmpty()) {
        outcome.messages << QStringLiteral(
                                "Venda Nº %1 registada, mas o stock não foi "
                                "actualizado: %2")
                                .arg(stored ? receiptLabel(*stored) : QString(), stockFailure);
    } else {
        QString done = QStringLiteral("Venda concluída.");
        if (cash) {
            done += QStringLiteral(" • Troco: ") + Utils::money(sold.change());
        }
        outcome.messages << done;
    }
    _cart.clearCart();
    outcome.completed = true;
}

}  // namespace velastra
