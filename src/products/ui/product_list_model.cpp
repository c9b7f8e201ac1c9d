/*
 * Holds all loaded products and presents the ones that match the search. setProducts stores the
 * records with one folded search key each, setSearch folds the typed text, and both end in filter,
 * which rebuilds _shown. That vector holds positions in _products, and rowCount, product and data
 * go through it, so no record is copied or moved by a search. Changes to the rows happen between
 * beginResetModel and endResetModel, as attached views require.
 */
#include "product_list_model.h"

#include <QStringMatcher>

#include <utility>

#include "common/clock.h"
#include "common/search_text.h"
#include "common/utils.h"
#include "products/product_search.h"
#include "products/products_repo.h"

namespace velastra {
namespace {

std::optional<QDate> expiryOf(const Record& product) {
    return ProductsRepo::parseDate(fieldText(product, "expiry"));
}

}  // namespace

QColor expiryColor(ExpiryState state) {
    switch (state) {
        case ExpiryState::Expired:
            return QColor(0xF4, 0x43, 0x36);
        case ExpiryState::Soon:
            return QColor(0xFF, 0x98, 0x00);
        case ExpiryState::Valid:
            return QColor(0x4C, 0xAF, 0x50);
        case ExpiryState::Unknown:
            break;
    }
    return QColor(0x9E, 0x9E, 0x9E);
}

void ProductListModel::setProducts(std::vector<Record> products) {
    beginResetModel();
    _products = std::move(products);
    _searchKeys.clear();
    _searchKeys.reserve(_products.size());
    // The keys run parallel to _products: filter reads _searchKeys[i] for _products[i], so both
    // are replaced together and before filter is called.
    for (const Record& product : _products) {
        _searchKeys.push_back(productSearchKey(product));
    }
    filter();
    endResetModel();
}

void ProductListModel::setSearch(const QString& text) {
    QString needle = searchFolded(text.trimmed());
    // The folded texts are compared, so an added outer space or a change of letter case causes no
    // reset, which would cost the views their selection.
    if (needle == _needle) {
        return;
    }
    beginResetModel();
    _needle = std::move(needle);
    filter();
    endResetModel();
}

void ProductListModel::setRowActions(RowActions actions) {
    if (actions == _actions) {
        return;
    }
    // The rows change their look and their height: lay them out again.
    beginResetModel();
    _actions = actions;
    endResetModel();
}

const Record& ProductListModel::product(int row) const {
    // Translates a shown row into a record: with _shown holding {2, 5}, row 1 is _products[5].
    // at() throws for a row outside the filtered list.
    return _products.at(static_cast<size_t>(_shown.at(static_cast<size_t>(row))));
}

void ProductListModel::filter() {
    _shown.clear();
    _shown.reserve(_products.size());
    // One matcher for the whole list: its search table is built once, not once per name.
    const QStringMatcher matcher(_needle);
    for (size_t i = 0; i < _products.size(); ++i) {
        if (_needle.isEmpty() || matcher.indexIn(_searchKeys[i]) >= 0) {
            _shown.push_back(static_cast<int>(i));
        }
    }
}

int ProductListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is itself a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(_shown.size());
}

QVariant ProductListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Record& p = product(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case NameRole:
            return fieldText(p, "name");
        case StockTextRole:
            return QStringLiteral("Stock: ") + QString::number(fieldWhole(p, "stock", 0));
        case ExpiryTextRole: {
            const std::optional<QDate> expiry = expiryOf(p);
            return QStringLiteral("Validade: ") +
                   (expiry ? Utils::dateYmd(*expiry) : QStringLiteral("—"));
        }
        case PriceTextRole:
            return Utils::money(fieldReal(p, "priceUnit", 0.0));
        case ExpiryStateRole:
            // The date is read on each request, so a repaint after midnight can change the state
            // without a reload.
            return static_cast<int>(expiryState(expiryOf(p), clock::now().date(), kExpirySoonDays));
        case ExpiryColorRole:
            return expiryColor(expiryState(expiryOf(p), clock::now().date(), kExpirySoonDays));
        default:
            return {};
    }
}

}  // namespace velastra
