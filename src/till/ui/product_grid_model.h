#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

#include "common/record_access.h"

namespace velastra {

class Cart;

// The till's product grid: the cart's products that match the search, one row each, in the
// cart's product order. The stock shown is what is left after the cart, so the model must be
// told when the cart changes. A product with no stock left is shown but not enabled.
class ProductGridModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        PriceTextRole = Qt::UserRole + 1,  // the unit price as money
        StockLeftRole,                     // qint64
        BadgeTextRole,                     // "Stock: " and the stock left
        OutOfStockRole,                    // bool: less than one unit left
        ExpiryTextRole,                    // "Val. 2027-01-31", "Expirado", or empty
        ExpiryStateRole,                   // ExpiryState as an int
    };

    explicit ProductGridModel(const Cart& cart, QObject* parent = nullptr);

    // Takes up the cart's product list again (after it has been reloaded).
    void reload();
    // Filters by the search text as typed, in names and barcodes: blanks around it are
    // ignored, letter case and accents too.
    void setQuery(const QString& query);
    // The cart's lines have changed, and with them the stock left of their products.
    void cartChanged();
    // The day and the warning window that tiles judge expiry dates by, from the next reload.
    void setExpiryRules(const QDate& today, qint64 warnDays);

    const Record& product(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void filter();
    qint64 stockLeft(int row) const;

    const Cart& _cart;
    QDate _today;
    qint64 _warnDays = 30;
    QStringList _searchKeys;         // of every product, in the cart's order
    QString _foldedQuery;            // trimmed
    std::vector<qsizetype> _rows;    // positions in the cart's product list
    std::vector<qsizetype> _inCart;  // positions of the products on the cart's lines, sorted
};

}  // namespace velastra
