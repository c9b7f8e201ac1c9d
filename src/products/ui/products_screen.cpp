/*
 * Shows the product catalogue and turns clicks on it into dialogs and repository calls. _refresh
 * reads the products from ProductsRepo into the list model, and _render then fits the row actions,
 * add menu, notice and visible page to the model and to the rights of the moment. Adding, editing,
 * removing and importing store their changes through ProductsRepo or name_import and, on success,
 * come back through _refresh, so rows are not patched by hand. The right to change the catalogue
 * is asked for again when an action starts, because it can go while the screen is open.
 */
#include "products_screen.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <iostream>

#include "accounts/auth.h"
#include "common/labels.h"
#include "common/repo_error.h"
#include "common/shared_edits.h"
#include "common/shop.h"
#include "common/utils.h"
#include "file_open_service.h"
#include "import_progress.h"
#include "paste_names_dialog.h"
#include "product_dialog.h"
#include "product_list_model.h"
#include "product_row_delegate.h"
#include "products/name_import.h"
#include "products/products_repo.h"
#include "ui/form_dialog.h"
#include "ui/icons.h"
#include "ui/named_action.h"
#include "ui/notice.h"
#include "ui/row_list_model.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

namespace velastra {
namespace {

// Who creates a product: the signed-in user, or "system" when nobody is signed in.
QString actingUserId(Shop& shop) {
    const std::optional<Record> user = Auth::currentUser(shop);
    return user ? fieldText(*user, userfield::kId) : QStringLiteral("system");
}

void toConsole(const std::exception& error) {
    std::cerr << error.what() << '\n';
}

}  // namespace

ProductsScreen::ProductsScreen(Shop& shop, std::shared_ptr<FileOpenService> files, QWidget* parent)
    : ui::Screen(QStringLiteral("Produtos & Stock"), parent),
      _shop(shop),
      _files(std::move(files)),
      _model(new ProductListModel(this)),
      _list(new QListView),
      _empty(new QLabel(QStringLiteral("Sem produtos."))),
      _pages(new QStackedWidget),
      _search(new QLineEdit),
      _addMenu(new QToolButton),
      _notice(new ui::Notice) {
    const ui::ColorScheme& c = ui::colors();
    _addMenu->setObjectName(QStringLiteral("addMenu"));
    ui::nameAction(_addMenu, ui::Icon::Add, QStringLiteral("Adicionar"));
    _addMenu->setPopupMode(QToolButton::InstantPopup);
    _addMenu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(_addMenu);
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: %1; border: 1px solid %2;"
                       " border-radius: 8px; padding: 6px 0; }"
                       "QMenu::item { padding: 10px 28px 10px 20px; font-size: 14px;"
                       " color: %3; }"
                       "QMenu::item:selected { background: %4; }")
            .arg(c.surface.name(), c.outlineVariant.name(), c.onSurface.name(),
                 c.primaryContainer.name()));
    // The second text of each pair is the action's data, which the triggered handler below
    // compares to pick a method. A value changed here must change there too, or the entry does
    // nothing.
    for (const auto& [text, value] :
         {std::pair{"Adicionar Produto", "add"}, std::pair{"Importar de Texto", "import_text"},
          std::pair{"Importar de CSV", "import_csv"}}) {
        menu->addAction(QString::fromUtf8(text))->setData(QString::fromLatin1(value));
    }
    _addMenu->setMenu(menu);
    titleBar()->addAction(_addMenu);

    _search->setPlaceholderText(QStringLiteral("Pesquisar por nome"));
    _search->setAccessibleName(QStringLiteral("Pesquisar por nome"));
    _search->addAction(ui::makeIcon(ui::Icon::Search, c.onSurfaceVariant, 20),
                       QLineEdit::LeadingPosition);
    _search->setClearButtonEnabled(false);
    auto* searchRow = new QWidget;
    searchRow->setObjectName(QStringLiteral("screenBody"));
    auto* searchLayout = new QVBoxLayout(searchRow);
    searchLayout->setContentsMargins(16, 12, 16, 8);
    searchLayout->setSpacing(12);
    searchLayout->addWidget(_notice);
    searchLayout->addWidget(_search);

    ui::configureListView(_list);
    _list->setModel(_model);
    auto* delegate = new ProductRowDelegate(_list);
    _list->setItemDelegate(delegate);
    _list->setObjectName(QStringLiteral("products"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setObjectName(QStringLiteral("muted"));
    _pages->addWidget(_list);
    _pages->addWidget(_empty);
    body()->addWidget(searchRow);
    body()->addWidget(_pages, 1);

    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        const QString value = action->data().toString();
        if (value == QLatin1String("add")) {
            _addOrEdit(std::nullopt);
        } else if (value == QLatin1String("import_text")) {
            _importNamesFromText();
        } else if (value == QLatin1String("import_csv")) {
            _importNamesFromCsv();
        }
    });
    // Typing filters what the model already holds, without reading the store. _render must follow,
    // because a search with no match has to switch to the empty page and a later match back to the
    // list.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        _model->setSearch(text);
        _render();
    });
    // The dialogs open once the click that asked for them has been handled by the list.
    connect(delegate, &ProductRowDelegate::editPressed, this, [this](const QModelIndex& index) {
        // The product is copied out before the delay: by the time the timer fires, the list may
        // have been reloaded and the row number may mean another product. With this as the timer's
        // context, the call is dropped if the screen is gone.
        std::optional<Record> product = _model->product(index.row());
        QTimer::singleShot(0, this, [this, product] { _addOrEdit(product); });
    });
    connect(delegate, &ProductRowDelegate::removePressed, this, [this](const QModelIndex& index) {
        Record product = _model->product(index.row());
        QTimer::singleShot(0, this, [this, product] { _delete(product); });
    });
    // Comes last because _render switches between the two pages, which must already be in the
    // stack.
    _refresh();
}

// With nobody signed in the role is empty, matches neither constant, and editing is off. The user
// is looked up on each call, so a change of user shows at the next _render.
bool ProductsScreen::canEdit() const {
    const std::optional<Record> user = Auth::currentUser(_shop);
    const QString role = user ? fieldText(*user, userfield::kRole) : QString();
    return role == QLatin1String(kRoleAdmin) || role == QLatin1String(kRolePharmacist);
}

// Reads the store again and then redraws; when only the rights or the search text have changed,
// _render alone is enough.
void ProductsScreen::_refresh() {
    _model->setProducts(ProductsRepo::list(_shop));
    _render();
}

void ProductsScreen::_render() {
    const bool editable = canEdit();
    // A till that may not change the catalogue says so here, and offers its products to be
    // seen, not changed.
    const std::optional<QString> refused = editable ? chainEditRefusal(_shop) : std::nullopt;
    using RowActions = ProductListModel::RowActions;
    // Three cases: a role that may not edit gets no row actions, an editing role at a refusing
    // till gets View, and an editing role without a refusal gets EditAndRemove. The refusal is
    // looked up only for editing roles, so others see no notice.
    _model->setRowActions(!editable ? RowActions::None
                          : refused ? RowActions::View
                                    : RowActions::EditAndRemove);
    _addMenu->setVisible(editable && !refused);
    _notice->setText(refused.value_or(QString()));
    _notice->setVisible(refused.has_value());
    // The cast gives both branches of the conditional one pointer type; QListView and QLabel
    // pointers do not convert to each other.
    _pages->setCurrentWidget(_model->rowCount() > 0 ? static_cast<QWidget*>(_list) : _empty);
}

bool ProductsScreen::_refusedHere() {
    const std::optional<QString> refused = chainEditRefusal(_shop);
    if (refused) {
        // The right went while the screen was open: the screen follows.
        _toast(*refused);
        _render();
    }
    return refused.has_value();
}

// Without a product this creates one, with a product it edits that one. A refusal stops a creation
// at once, but an edit still opens its dialog, with the refusal text handed over, so that the
// product can be looked at.
void ProductsScreen::_addOrEdit(const std::optional<Record>& product) {
    const std::optional<QString> refused = chainEditRefusal(_shop);
    if (refused && !product) {
        _refusedHere();
        return;
    }
    ProductDialog dialog(product, this, refused.value_or(QString()));
    // Under a refusal nothing is stored, even if the dialog ends as accepted.
    if (dialog.exec() != QDialog::Accepted || refused) {
        return;
    }
    const ProductReading reading = readProductForm(dialog.fields());
    if (!reading.input) {
        _toast(reading.refusal);
        return;
    }
    // Points into reading, so reading has to stay alive until the last use of input below.
    const ProductInput* input = &*reading.input;
    if (!input->barcode.isEmpty()) {
        // The one refusal of the catalogue that this screen shows: the user can fix it.
        try {
            // Runs before the save, so a refused barcode ends the method with nothing written. An
            // edit passes its own product id along; a new product has none to pass.
            ProductsRepo::checkBarcode(_shop, input->barcode,
                                       product ? fieldText(*product, "id") : QString());
        } catch (const RepoError& refusal) {
            _toast(errorText(refusal));
            return;
        }
    }
    try {
        if (product) {
            // Stock, lot and unit cost are left out on purpose of an edit: they are used only when
            // a product is created, further down.
            Record changes{
                {"name", textValue(input->name)},
                {"priceUnit", Value(input->priceUnit)},
                {"priceBox", Value(input->priceBox)},
                {"unitsPerBox", Value(input->unitsPerBox)},
                {"expiry", textValue(Utils::dateYmd(input->expiry))},
            };
            // Only a product that has or gets a barcode carries the field.
            if (!input->barcode.isEmpty() || product->get(kBarcodeField) != nullptr) {
                // A barcode that was cleared in the form is written as empty text over the stored
                // one. A product without the field and with nothing typed keeps its record without
                // it.
                changes.set(kBarcodeField, textValue(input->barcode));
            }
            ProductsRepo::update(_shop, fieldText(*product, "id"), changes);
            _toast(QStringLiteral("Produto actualizado."));
        } else {
            // Lot and unit cost describe the opening stock, so they travel with it as its first
            // delivery.
            Delivery initial;
            initial.lot = input->lot;
            initial.unitCost = input->unitCost;
            ProductsRepo::create(_shop, input->name, input->stock, input->expiry, input->priceUnit,
                                 input->priceBox, input->unitsPerBox, actingUserId(_shop),
                                 input->barcode, initial);
            _toast(QStringLiteral("Produto criado."));
        }
    } catch (const RepoError& refusal) {
        // Handlers are tried in order, so RepoError stands before std::exception: its text reaches
        // the user as a message, while other failures go to the console.
        _toast(errorText(refusal));
        return;
    } catch (const std::exception& error) {
        toConsole(error);
        return;
    }
    _refresh();
}

// The right is checked before the question is asked, so a user who may not remove products is not
// made to confirm first. A failed removal returns before _refresh and leaves the list as it was.
void ProductsScreen::_delete(const Record& product) {
    if (_refusedHere()) {
        return;
    }
    ui::FormDialog question(QStringLiteral("Remover produto?"), QStringLiteral("Remover"), this);
    question.addText(QLatin1Char('"') + fieldText(product, "name") +
                     QStringLiteral("\" será removido."));
    if (question.exec() != QDialog::Accepted) {
        return;
    }
    try {
        ProductsRepo::remove(_shop, fieldText(product, "id"));
    } catch (const std::exception& error) {
        toConsole(error);
        return;
    }
    _refresh();
}

QStringList ProductsScreen::_parseNamesFromText(const QString& text) {
    return name_import::namesFromText(text);
}

void ProductsScreen::_importNamesFromCsv() {
    if (_refusedHere()) {
        return;
    }
    std::optional<QByteArray> bytes;
    try {
        if (_files) {
            bytes = _files->openFile(QStringLiteral("Importar nomes de produtos"),
                                     {QStringLiteral("csv"), QStringLiteral("txt")});
        }
    } catch (const std::exception& error) {
        toConsole(error);
        return;
    }
    // No bytes means that there is no file service or that it returned no file; both end the
    // import quietly.
    if (!bytes) {
        return;
    }
    ImportProgress progress(this);
    progress.reading(bytes->size());
    const QStringList names = name_import::namesFromFile(*bytes);
    // The names are in their own list by now, so the file's contents can be freed before the
    // products are created.
    bytes.reset();
    _bulkCreateNames(names, progress);
}

void ProductsScreen::_importNamesFromText() {
    if (_refusedHere()) {
        return;
    }
    // The inner block destroys the paste dialog before the progress is made; text is declared
    // outside it to outlive the dialog.
    QString text;
    {
        PasteNamesDialog dialog(this);
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        text = dialog.text();
    }
    ImportProgress progress(this);
    progress.reading(text.size());
    _bulkCreateNames(_parseNamesFromText(text), progress);
}

// Both imports end here. The names are compared with the loaded products to make a plan, the
// plan's new names are created, and the list is reloaded before the result is announced.
void ProductsScreen::_bulkCreateNames(const QStringList& names, ImportProgress& progress) {
    // Known names come from the list as last loaded, not from the store.
    const name_import::ImportPlan plan = name_import::planImport(names, _model->loaded());
    progress.creating(plan.newNames.size());
    name_import::ImportCounts counts;
    try {
        counts = name_import::createProducts(
            _shop, plan,
            [&progress](qsizetype done, qsizetype total) { progress.advance(done, total); });
    } catch (const std::exception& error) {
        toConsole(error);
        return;
    }
    // Announced before _refresh, because the reload runs on this same thread and returns only when
    // the list is filled.
    progress.reloading();
    _refresh();
    _toast(name_import::importMessage(counts));
}

}  // namespace velastra
