/*
 * Lists the stock movements newest first and books goods in or out through two dialogs. The log is
 * not loaded whole: _refresh keeps the position of each movement, and the model calls back for a
 * row when it needs one. Both dialogs share the product and quantity fields and the reading of
 * them, then store through ProductsRepo::adjustStock or writeOffStock. After a successful booking
 * _refresh runs again, so that the new movement appears.
 */
#include "stock_log_screen.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <iostream>

#include "accounts/auth.h"
#include "accounts/rights.h"
#include "common/clock.h"
#include "common/labels.h"
#include "common/shop.h"
#include "common/utils.h"
#include "movement_row.h"
#include "product_picker.h"
#include "products/delivery_form.h"
#include "products/lots.h"
#include "products/products_repo.h"
#include "products/stock_log_repo.h"
#include "products/suppliers.h"
#include "products/typed_units.h"
#include "products/write_off.h"
#include "ui/floating_button.h"
#include "ui/form_dialog.h"
#include "ui/icons.h"
#include "ui/named_action.h"
#include "ui/row_delegate.h"
#include "ui/row_list_model.h"
#include "ui/row_list_view.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

namespace velastra {

StockLogScreen::StockLogScreen(Shop& shop, QWidget* parent)
    : ui::Screen(QStringLiteral("Movimentos de Stock"), parent),
      _shop(shop),
      _model(new ui::RowListModel(this)),
      _list(new ui::RowListView),
      _empty(new QLabel(QStringLiteral("Nenhum movimento de stock registado."))),
      _pages(new QStackedWidget) {
    auto* refresh = new QToolButton;
    ui::nameAction(refresh, ui::Icon::Refresh, QStringLiteral("Actualizar"));
    titleBar()->addAction(refresh);

    ui::configureListView(_list);
    _list->setModel(_model);
    _list->setItemDelegate(new ui::RowDelegate(_list));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setObjectName(QStringLiteral("muted"));
    _pages->addWidget(_list);
    _pages->addWidget(_empty);
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("screenBody"));
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_pages);
    // Both buttons are children of area but stay out of its layout, so they float over the list
    // instead of taking space from it.
    _add = new ui::FloatingButton(ui::Icon::Add, QStringLiteral("Adicionar Stock"), area);
    _writeOff =
        new ui::FloatingButton(ui::Icon::RemoveCircleOutline, QStringLiteral("Abater Stock"), area);
    // Stacked above the add button, and the list leaves room for both.
    _writeOff->setBottomGap(ui::FloatingButton::kBottomGap + _add->sizeHint().height() + 12);
    // The padding reaches the top of the upper button. If the base gap were 16 and both buttons 56
    // high, the upper gap would be 16 + 56 + 12 = 84 and the padding 84 + 56 = 140 pixels.
    _list->setStyleSheet(QStringLiteral("QListView { padding-bottom: %1px; }")
                             .arg(_writeOff->bottomGap() + _writeOff->sizeHint().height()));
    body()->addWidget(area, 1);

    const std::optional<Record> user = Auth::currentUser(_shop);
    // Visibility is settled once, here, and _refresh does not revisit it. With nobody signed in
    // the add button shows, but _readProductAndUnits refuses the entry for want of a user.
    _add->setVisible(!user || fieldText(*user, userfield::kRole) != QLatin1String(kRoleCashier));
    _writeOff->setVisible(mayCorrect(user));

    // Rows look names up in this table when they are made, so opening a row does not read the
    // users again.
    for (const Record& known : Auth::listUsers(_shop)) {
        _userNames.insert(fieldText(known, userfield::kId), fieldText(known, userfield::kName));
    }
    connect(refresh, &QToolButton::clicked, this, &StockLogScreen::_refresh);
    connect(_add, &QPushButton::clicked, this, &StockLogScreen::_addStockEntry);
    connect(_writeOff, &QPushButton::clicked, this, &StockLogScreen::_writeOffStock);
    _refresh();
}

void StockLogScreen::_refresh() {
    // Years of movements are hundreds of thousands: only their order is read here, and each
    // row is made from its record when the list shows it.
    // The old order is let go first, so that the notes it holds are not copied to be extended.
    _movementOffsets = {};
    _movementOffsets = StockLogRepo::offsetsNewestFirst(_shop);
    // The callback indexes _movementOffsets through this, so the row count given here must match
    // that member. Whoever replaces the offsets must set the row source again.
    _model->setRowSource(static_cast<int>(_movementOffsets.size()), [this](int index) {
        const std::optional<Record> movement =
            StockLogRepo::readAt(_shop, _movementOffsets[static_cast<std::size_t>(index)]);
        // A movement that cannot be read becomes a row made from an empty record, which keeps the
        // row numbers in step with the offsets.
        return movementRow(movement.value_or(Record()), _userNames);
    });
    _pages->setCurrentWidget(_movementOffsets.empty() ? static_cast<QWidget*>(_empty) : _list);
}

// The product search and the quantity that both stock dialogs ask for.
StockLogScreen::ProductUnitsFields StockLogScreen::addProductAndUnits(
    ui::FormDialog& dialog, const QString& quantityLabel) {
    // Thousands of products: a search over names and barcodes, not a drop-down.
    auto* product = new ProductPicker(ProductsRepo::list(_shop));
    // The picker gets the products as they are when the dialog opens.
    dialog.addWidget(product);
    ui::TextField* quantity = dialog.addTextField(quantityLabel);
    // Nothing typed is dropped: "1,5" or "-5" with their digits picked out would read as
    // another quantity; such a text is refused when read.
    quantity->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // Both pointers are for use while the dialog exists; the callers read them before their dialog
    // goes out of scope.
    return {product, quantity};
}

// Called once a dialog has been accepted. The user is returned with the choice, so that the caller
// checks rights and logs the movement for the same user that was found here.
std::optional<StockLogScreen::ProductUnits> StockLogScreen::_readProductAndUnits(
    const ProductUnitsFields& fields) {
    const std::optional<qint64> units = readTypedUnits(fields.quantity->text());
    std::optional<Record> user = Auth::currentUser(_shop);
    const std::optional<QString> chosen = fields.product->chosenId();
    // One message covers four cases: no product, a text that is not a number of units, a number
    // below 1 such as 0, and no signed-in user.
    if (!chosen || !units || *units < 1 || !user) {
        _toast(QStringLiteral("Selecione um produto e uma quantidade válida."));
        return std::nullopt;
    }
    return ProductUnits{*chosen, *units, std::move(*user)};
}

void StockLogScreen::_addStockEntry() {
    ui::FormDialog dialog(QStringLiteral("Adicionar Stock (Entrada)"),
                          QStringLiteral("Confirmar Entrada"), this);
    dialog.setObjectName(QStringLiteral("stockEntry"));
    dialog.setFieldSpacing(6);
    ProductUnitsFields fields =
        addProductAndUnits(dialog, QStringLiteral("Quantidade a adicionar"));
    ui::TextField* lot = dialog.addTextField(QStringLiteral("Lote (opcional)"));
    lot->setObjectName(QStringLiteral("entryLot"));
    ui::TextField* expiry =
        dialog.addTextField(QStringLiteral("Validade do lote (aaaa-mm-dd ou dd/mm/aaaa)"));
    expiry->setObjectName(QStringLiteral("entryLotExpiry"));
    ui::TextField* cost = dialog.addTextField(QStringLiteral("Custo por unidade (MZN, opcional)"));
    cost->setObjectName(QStringLiteral("entryUnitCost"));
    cost->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The suppliers of earlier entries, or a new one typed.
    QComboBox* supplier = dialog.addChoice(QStringLiteral("Fornecedor (opcional)"));
    supplier->setObjectName(QStringLiteral("entrySupplier"));
    supplier->setEditable(true);
    supplier->addItems(suppliersUsed(_shop));
    // An editable box would otherwise start on the first supplier and book the delivery to it
    // unnoticed; -1 leaves the field blank.
    supplier->setCurrentIndex(-1);
    // A typed supplier is read from the field as text and is not added to the choices of this box.
    supplier->setInsertPolicy(QComboBox::NoInsert);
    ui::TextField* invoice = dialog.addTextField(QStringLiteral("Nº da factura (opcional)"));
    invoice->setObjectName(QStringLiteral("entryInvoice"));
    // Declared outside the check so that the result of its last run is still there after the
    // dialog closes. The check captures by reference, so the fields and reading must outlive exec.
    DeliveryReading reading;
    dialog.setCheck([&] {
        reading = readDeliveryFields(
            {lot->text(), expiry->text(), cost->text(), supplier->currentText(), invoice->text()},
            clock::now().date());
        return reading.refusal;
    });
    // The delivery is dereferenced below, so a reading without one has to end here as well.
    if (dialog.exec() != QDialog::Accepted || !reading.delivery) {
        return;
    }
    const std::optional<ProductUnits> chosen = _readProductAndUnits(fields);
    if (!chosen) {
        return;
    }
    try {
        ProductsRepo::adjustStock(_shop, chosen->productId, chosen->units, QStringLiteral("Compra"),
                                  fieldText(chosen->user, userfield::kId), *reading.delivery);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return;
    }
    _refresh();
    _toast(QStringLiteral("Stock adicionado com sucesso."));
}

void StockLogScreen::_writeOffStock() {
    ui::FormDialog dialog(QStringLiteral("Abater Stock"), QStringLiteral("Abater"), this);
    ProductUnitsFields fields = addProductAndUnits(dialog, QStringLiteral("Quantidade a abater"));
    QComboBox* reason = dialog.addChoice(QStringLiteral("Motivo"));
    reason->setObjectName(QStringLiteral("writeOffReason"));
    for (const char* text : kWriteOffReasons) {
        // Reasons such as "Ajuste de inventário" hold accented letters, so the text has to be
        // decoded as UTF-8.
        reason->addItem(QString::fromUtf8(text));
    }
    // For "Expirado", the expired lots of the product chosen, and their units to take.
    QLabel* expired = dialog.addText(QString());
    expired->setObjectName(QStringLiteral("expiredLots"));
    expired->hide();
    // Runs again whenever the reason or the product may have changed. Without a chosen product,
    // with one no longer in the store, or with another reason, the lots are empty and the label is
    // hidden.
    const auto showExpired = [this, &fields, reason, expired] {
        const std::optional<QString> id = fields.product->chosenId();
        const std::optional<Record> product = id ? ProductsRepo::get(_shop, *id) : std::nullopt;
        const std::vector<Lot> lots =
            product && reason->currentText() == QLatin1String(kExpiredReason)
                ? expiredLots(lotsOf(*product), clock::now().date())
                : std::vector<Lot>{};
        QStringList lines;
        qint64 units = 0;
        for (const Lot& lot : lots) {
            // The date is dereferenced unchecked: this relies on expiredLots returning only lots
            // that have one.
            lines << QStringLiteral("%1 — validade %2")
                         .arg(lotUnitsText(lot), Utils::dateYmd(*lot.expiry));
            units += lot.units;
        }
        expired->setText(QStringLiteral("Lotes expirados:\n") + lines.join(QLatin1Char('\n')));
        expired->setVisible(!lots.empty());
        // Only a blank quantity is filled in. Expired lots of 3 and 4 units put 7 there, while a 2
        // already typed stays.
        if (!lots.empty() && fields.quantity->text().trimmed().isEmpty()) {
            fields.quantity->edit()->setText(QString::number(units));
        }
    };
    // The label is the context object of these connections, so Qt drops them when it is destroyed
    // with the dialog.
    connect(reason, &QComboBox::currentIndexChanged, expired, showExpired);
    connect(fields.product->search(), &QLineEdit::textChanged, expired, showExpired);
    connect(fields.product->list()->selectionModel(), &QItemSelectionModel::currentChanged, expired,
            showExpired);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const std::optional<ProductUnits> chosen = _readProductAndUnits(fields);
    if (!chosen) {
        return;
    }
    // The button is hidden from the others; the user may have changed since it was shown.
    if (!mayCorrect(chosen->user)) {
        _toast(QStringLiteral("Sem permissão para abater stock."));
        return;
    }
    try {
        // The reason goes on as the text shown in the box, and writeOffStock compares it with
        // kExpiredReason; the choices must therefore keep coming from kWriteOffReasons.
        writeOffStock(_shop, chosen->productId, chosen->units, reason->currentText(),
                      fieldText(chosen->user, userfield::kId));
    } catch (const std::exception& error) {
        // Unlike a failed entry, which goes to the console, a refused write-off is shown, since
        // its text tells the user what to correct.
        _showFailure(error);
        return;
    }
    _refresh();
    _toast(QStringLiteral("Stock abatido com sucesso."));
}

}  // namespace velastra
