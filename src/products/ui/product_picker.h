#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "common/record_access.h"

class QLineEdit;
class QListView;
class QStringListModel;

namespace velastra {

// Chooses one product out of thousands: a search field and the list of the products whose
// name or barcode contains what is typed (letter case and accents ignored), in catalogue
// order. Arrow keys go from the search into the list; when the search leaves one product,
// that one is chosen.
class ProductPicker final : public QWidget {
    Q_OBJECT
public:
    // `products` in the order to list them (as ProductsRepo::list gives them).
    explicit ProductPicker(std::vector<Record> products, QWidget* parent = nullptr);

    QLineEdit* search() const { return _search; }
    QListView* list() const { return _list; }
    // The names shown now, in order.
    QStringList shownNames() const;
    // The id of the chosen product, or nothing.
    std::optional<QString> chosenId() const;
    void choose(int shownRow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void filter(const QString& text);

    std::vector<Record> _products;
    QStringList _searchKeys;
    std::vector<std::size_t> _shown;  // positions in _products
    QLineEdit* _search;
    QListView* _list;
    QStringListModel* _model;
};

}  // namespace velastra
