#pragma once

#include <QStringList>

#include <memory>
#include <optional>

#include "common/record_access.h"
#include "ui/screen.h"

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;

namespace velastra {

class Shop;

class FileOpenService;
class ImportProgress;
class ProductListModel;
class ProductRowDelegate;

// The catalogue screen: every product with its stock, expiry and unit price, searched by
// name and coloured by how close it is to expiring. Administrators and pharmacists also add,
// edit and remove products and import product names from a file or from pasted text; the
// stock itself only changes through sales and the stock movements screen. At a till that may
// not change the catalogue (chainEditRefusal) they are told so above the search, and each
// row's "Ver" shows its product read-only. Failures of the catalogue are not shown here: they
// go to the console.
class ProductsScreen final : public ui::Screen {
    Q_OBJECT
public:
    // `files` is the file-open dialog of the import from a file; without one that import
    // finds no file.
    ProductsScreen(Shop& shop, std::shared_ptr<FileOpenService> files, QWidget* parent = nullptr);

    ProductListModel* model() const { return _model; }
    QListView* list() const { return _list; }
    QToolButton* addMenuButton() const { return _addMenu; }
    QLineEdit* searchField() const { return _search; }
    // Why the catalogue may not be changed here; hidden when it may.
    QLabel* notice() const { return _notice; }

    // The names of pasted text: split into lines, cut at the first tab, stripped of their
    // dosage tails; commas are part of a name.
    static QStringList _parseNamesFromText(const QString& text);

private:
    Shop& _shop;
    void _refresh();
    void _render();
    bool canEdit() const;
    // True, and said, when this till may no longer change the catalogue.
    bool _refusedHere();
    void _addOrEdit(const std::optional<Record>& product);
    void _delete(const Record& product);
    void _importNamesFromCsv();
    void _importNamesFromText();
    void _bulkCreateNames(const QStringList& names, ImportProgress& progress);

    std::shared_ptr<FileOpenService> _files;
    ProductListModel* _model;
    QListView* _list;
    QLabel* _empty;
    QStackedWidget* _pages;
    QLineEdit* _search;
    QToolButton* _addMenu;
    QLabel* _notice;
};

}  // namespace velastra
