#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "common/record_access.h"
#include "products/stock_log_repo.h"
#include "ui/screen.h"

class QLabel;
class QListView;
class QStackedWidget;

namespace velastra {

class Shop;

class ProductPicker;

namespace ui {
class FloatingButton;
class FormDialog;
class RowListModel;
class TextField;
}  // namespace ui

// The stock movement log, newest first, and the entry of goods received ("Adicionar Stock",
// hidden from cashiers), which raises a product's stock and logs it as "Compra". Write-offs
// ("Abater Stock", for administrators and pharmacists only) take expired, broken or miscounted
// units out; their refusals show as messages. User names are read once, when the screen opens.
// Other failures of the catalogue go to the console only.
class StockLogScreen final : public ui::Screen {
    Q_OBJECT
public:
    explicit StockLogScreen(Shop& shop, QWidget* parent = nullptr);

    ui::RowListModel* model() const { return _model; }
    QListView* list() const { return _list; }
    ui::FloatingButton* addButton() const { return _add; }
    ui::FloatingButton* writeOffButton() const { return _writeOff; }

private:
    Shop& _shop;
    struct ProductUnitsFields {
        ProductPicker* product;
        ui::TextField* quantity;
    };
    struct ProductUnits {
        QString productId;
        qint64 units;
        Record user;
    };
    ProductUnitsFields addProductAndUnits(ui::FormDialog& dialog, const QString& quantityLabel);
    // The product and a whole number of units above 0 chosen, by a signed-in user; else the
    // refusal is shown.
    std::optional<ProductUnits> _readProductAndUnits(const ProductUnitsFields& fields);
    void _refresh();
    void _addStockEntry();
    void _writeOffStock();

    QHash<QString, QString> _userNames;
    StockLogRepo::Offsets _movementOffsets;  // where each movement lies, newest first
    ui::RowListModel* _model;
    QListView* _list;
    QLabel* _empty;
    QStackedWidget* _pages;
    ui::FloatingButton* _add;
    ui::FloatingButton* _writeOff;
};

}  // namespace velastra
