#include "product_grid_model.h"

#include <QStringMatcher>

#include <algorithm>
#include <iterator>
#include <numeric>

#include "common/search_text.h"
#include "common/utils.h"
#include "products/expiry.h"
#include "products/lots.h"
#include "products/product_search.h"
#include "till/cart.h"

namespace velastra {

ProductGridModel::ProductGridModel(const Cart& cart, QObject* parent)
    : QAbstractListModel(parent), _cart(cart) {
    reload();
}

void ProductGridModel::reload() {
    beginResetModel();
    _inCart.clear();
    _searchKeys.clear();
    _searchKeys.reserve(static_cast<qsizetype>(_cart.products().size()));
    // Folded once per load, so that a keystroke only compares.
    for (const Record& product : _cart.products()) {
        _searchKeys << productSearchKey(product);
    }
    filter();
    endResetModel();
}

void ProductGridModel::setQuery(const QString& query) {
    const QString lowered = searchFolded(query.trimmed());
    if (lowered == _foldedQuery) {
        return;
    }
    beginResetModel();
    _foldedQuery = lowered;
    filter();
    endResetModel();
}

void ProductGridModel::cartChanged() {
    // Only the products on the cart's lines, now or before, have another stock left: their
    // tiles alone are told, so that a scan repaints one tile rather than every one in sight.
    std::vector<qsizetype> inCart;
    const Record* first = _cart.products().data();
    for (const CartLine& line : _cart.lines()) {
        if (const Record* product = _cart.product(line.productId)) {
            inCart.push_back(product - first);
        }
    }
    std::sort(inCart.begin(), inCart.end());
    std::vector<qsizetype> changed;
    std::set_union(inCart.begin(), inCart.end(), _inCart.begin(), _inCart.end(),
                   std::back_inserter(changed));
    _inCart = std::move(inCart);
    for (const qsizetype position : changed) {
        // The rows are in the cart's product order.
        const auto row = std::lower_bound(_rows.begin(), _rows.end(), position);
        if (row != _rows.end() && *row == position) {
            const QModelIndex shown = index(static_cast<int>(row - _rows.begin()));
            emit dataChanged(shown, shown, {StockLeftRole, BadgeTextRole, OutOfStockRole});
        }
    }
}

void ProductGridModel::setExpiryRules(const QDate& today, qint64 warnDays) {
    _today = today;
    _warnDays = warnDays;
}

void ProductGridModel::filter() {
    _rows.clear();
    if (_foldedQuery.isEmpty()) {
        _rows.resize(static_cast<std::size_t>(_searchKeys.size()));
        std::iota(_rows.begin(), _rows.end(), qsizetype{0});
        return;
    }
    // One matcher for the whole list rather than a search set up again for every name.
    const QStringMatcher matcher(_foldedQuery);
    for (qsizetype i = 0; i < _searchKeys.size(); ++i) {
        if (matcher.indexIn(_searchKeys[i]) >= 0) {
            _rows.push_back(i);
        }
    }
}

const Record& ProductGridModel::product(int row) const {
    return _cart.products()[static_cast<std::size_t>(_rows[static_cast<std::size_t>(row)])];
}

qint64 ProductGridModel::stockLeft(int row) const {
    return _cart.stockLeft(product(row));
}

int ProductGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const int row = index.row();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return fieldText(product(row), "name");
        case PriceTextRole:
            return Utils::money(fieldReal(product(row), "priceUnit"));
        case StockLeftRole:
            return stockLeft(row);
        case BadgeTextRole:
            return QStringLiteral("Stock: ") + QString::number(stockLeft(row));
        case OutOfStockRole:
            return stockLeft(row) < 1;
        // The expiry of what would be sold: a product whose expired lot waits for its
        // write-off beside good units shows the good units' date.
        case ExpiryStateRole:
            return static_cast<int>(
                expiryState(nextUnitExpiry(product(row), _today), _today, _warnDays));
        case ExpiryTextRole: {
            const std::optional<QDate> expiry = nextUnitExpiry(product(row), _today);
            const ExpiryState state = expiryState(expiry, _today, _warnDays);
            if (state == ExpiryState::Expired) {
                return QStringLiteral("Expirado");
            }
            if (state == ExpiryState::Unknown) {
                return QString();
            }
            return QStringLiteral("Val. ") + Utils::dateYmd(*expiry);
        }
        default:
            return {};
    }
}

Qt::ItemFlags ProductGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    if (stockLeft(index.row()) < 1) {
        return Qt::ItemNeverHasChildren;
    }
    return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

}  // namespace velastra
