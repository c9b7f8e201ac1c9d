#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

#include "common/record_access.h"
#include "products/expiry.h"

namespace velastra {

// The products screen's own fixed window: expiring within 30 days, today counted, is "soon";
// it does not follow the reports' warning setting.
inline constexpr int kExpirySoonDays = 30;

// Grey for no readable date, red for expired, orange for soon, green otherwise.
QColor expiryColor(ExpiryState state);

// The loaded products and the ones the search lets through, in the catalogue's order.
class ProductListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        StockTextRole,
        ExpiryTextRole,
        PriceTextRole,
        ExpiryStateRole,
        ExpiryColorRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the loaded products; the search text stays.
    void setProducts(std::vector<Record> products);
    // Lets through the products whose name or barcode contains the trimmed text, letter case
    // and accents ignored; all of them when it is blank.
    void setSearch(const QString& text);
    // What each row offers: nothing, "Ver" (the product shown read-only), or "Editar" and
    // "Remover".
    enum class RowActions { None, View, EditAndRemove };
    void setRowActions(RowActions actions);
    RowActions rowActions() const { return _actions; }

    const std::vector<Record>& loaded() const { return _products; }
    // The product shown on `row` of the filtered list.
    const Record& product(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the name. The roles above: "Stock: 12", "Validade: 2025-07-04" (or "—"),
    // "MZN 25.00", the expiry state and its colour, worked out from today's date.
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void filter();

    std::vector<Record> _products;
    std::vector<QString> _searchKeys;
    std::vector<int> _shown;
    QString _needle;
    RowActions _actions = RowActions::None;
};

}  // namespace velastra
