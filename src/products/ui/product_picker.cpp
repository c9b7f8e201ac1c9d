/*
 * Offers a search field above a list of product names and reports the id of the selected one. The
 * constructor builds a folded key per product; each change of the text runs filter, which refills
 * the list model and _shown together. A list row is thus only a position in _shown, which in turn
 * leads to the record in _products. Arrow keys typed in the search field are caught by eventFilter
 * and move the focus to the list.
 */
#include "product_picker.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QStringMatcher>
#include <QVBoxLayout>

#include "common/search_text.h"
#include "products/product_search.h"
#include "ui/icons.h"
#include "ui/text_field.h"
#include "ui/theme.h"

namespace velastra {

ProductPicker::ProductPicker(std::vector<Record> products, QWidget* parent)
    : QWidget(parent), _products(std::move(products)), _model(new QStringListModel(this)) {
    const QString caption = QStringLiteral("Seleccionar produto");
    setAccessibleName(caption);
    auto* field = new ui::TextField(caption, ui::TextField::Echo::Shown, this);
    _search = field->edit();
    _search->setPlaceholderText(QStringLiteral("Nome ou código de barras"));
    _search->addAction(ui::makeIcon(ui::Icon::Search, ui::colors().onSurfaceVariant, 20),
                       QLineEdit::LeadingPosition);
    _search->installEventFilter(this);
    _list = new QListView(this);
    _list->setAccessibleName(QStringLiteral("Produtos"));
    _list->setModel(_model);
    // Lets the view measure one row and use its size for the rest, which matters with thousands of
    // products.
    _list->setUniformItemSizes(true);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setTextElideMode(Qt::ElideRight);
    _list->setMinimumHeight(180);

    _searchKeys.reserve(static_cast<qsizetype>(_products.size()));
    for (const Record& product : _products) {
        _searchKeys << productSearchKey(product);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(field);
    column->addWidget(_list, 1);
    connect(_search, &QLineEdit::textChanged, this, &ProductPicker::filter);
    // Fills the list for the first time, so it needs the keys and the model in place. A catalogue
    // of one product has it chosen at once.
    filter(QString());
}

void ProductPicker::filter(const QString& text) {
    const QString folded = searchFolded(text.trimmed());
    const QStringMatcher matcher(folded);
    _shown.clear();
    QStringList names;
    for (std::size_t i = 0; i < _products.size(); ++i) {
        if (folded.isEmpty() || matcher.indexIn(_searchKeys[static_cast<qsizetype>(i)]) >= 0) {
            _shown.push_back(i);
            names << fieldText(_products[i], "name");
        }
    }
    _model->setStringList(names);
    // Replacing the strings resets the model and clears the selection, so a changed text drops the
    // earlier choice unless exactly one product is left.
    if (_shown.size() == 1) {
        choose(0);
    }
}

QStringList ProductPicker::shownNames() const {
    return _model->stringList();
}

std::optional<QString> ProductPicker::chosenId() const {
    const QModelIndex current = _list->currentIndex();
    // Qt tracks the current row apart from the selected ones, and a row can be current without
    // being selected. Only a selected one counts as chosen.
    if (!current.isValid() || !_list->selectionModel()->isSelected(current)) {
        return std::nullopt;
    }
    // Looked up by position and not by name, because two products may share a name.
    return fieldText(_products[_shown.at(static_cast<std::size_t>(current.row()))], "id");
}

void ProductPicker::choose(int shownRow) {
    const QModelIndex index = _model->index(shownRow);
    _list->setCurrentIndex(index);
    _list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
}

bool ProductPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // With an empty list the key stays with the search field. Otherwise it is consumed here,
        // so the field does not act on it as well.
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && _model->rowCount() > 0) {
            _list->setFocus();
            if (!_list->currentIndex().isValid()) {
                choose(0);
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace velastra
