/*
 * Shows a sale in a modal dialog and acts on the button chosen. askSaleDetails only builds the
 * dialog from ready-made texts and turns its result code into an answer; it touches neither the
 * shop nor the printer. showSaleDetails decides beforehand whether voiding is offered, and carries
 * out the printing or voiding once the details dialog has closed.
 */
#include "sale_details_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <iostream>

#include "accounts/auth.h"
#include "accounts/rights.h"
#include "common/voided_sale.h"
#include "documents/receipt_printer.h"
#include "ui/icons.h"
#include "ui/screen_fit.h"
#include "ui/theme.h"

namespace velastra {
namespace {

// The dialog's answer that asks to void the sale.
constexpr int kVoidAnswer = 2;

// Created without a parent; the layout it is added to gives it one, which then deletes it.
QFrame* thinLine() {
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(ui::colors().outlineVariant.name()));
    return line;
}

}  // namespace

// The dialog lives on the stack and exec() blocks until it closes, so the lambdas may capture it
// by reference, and the widgets it owns go with it on return.
SaleDetailsAnswer askSaleDetails(const SaleDetails& details, bool offerVoid, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(details.title);
    auto* content = new QWidget;
    content->setFixedWidth(420);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    const auto addRow = [column](const QString& start, const QString& end) {
        auto* line = new QHBoxLayout;
        auto* left = new QLabel(start);
        // A long product name takes more lines rather than push the amounts out of sight.
        left->setWordWrap(true);
        auto* right = new QLabel(end);
        left->setObjectName(QStringLiteral("detailStart"));
        right->setObjectName(QStringLiteral("detailEnd"));
        // The stretch goes to the name alone, so the amount keeps its natural width. Aligned to
        // the top, the amount stays beside the first line of a name that wraps.
        line->addWidget(left, 1);
        line->addWidget(right, 0, Qt::AlignTop);
        column->addLayout(line);
    };
    for (const auto& [start, end] : details.items) {
        addRow(start, end);
    }
    column->addWidget(thinLine());
    addRow(details.payment, details.total);
    if (!details.reference.isEmpty()) {
        auto* reference = new QLabel(details.reference);
        reference->setObjectName(QStringLiteral("paymentRef"));
        reference->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(reference);
    }
    if (!details.voidedLine.isEmpty()) {
        auto* mark = new QLabel(details.voidedLine);
        mark->setObjectName(QStringLiteral("voidedMark"));
        mark->setWordWrap(true);
        mark->setStyleSheet(
            QStringLiteral("font-weight: bold; color: %1;").arg(QColor::fromRgba(ui::kRed).name()));
        column->addWidget(mark);
    }

    auto* buttons = new QDialogButtonBox;
    QPushButton* close = buttons->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    QPushButton* print =
        buttons->addButton(QStringLiteral("Imprimir"), QDialogButtonBox::AcceptRole);
    print->setIcon(ui::makeIcon(ui::Icon::Print, ui::colors().primary, 20));
    // Buttons in a QDialog are auto-default unless told otherwise. Turning this off here and on
    // the void button keeps Enter from choosing either that way; the print button keeps the
    // setting.
    close->setAutoDefault(false);
    if (offerVoid) {
        // A button with ActionRole triggers neither accepted nor rejected of the button box, so it
        // needs its own connection, which closes the dialog with kVoidAnswer.
        QPushButton* cancelSale =
            buttons->addButton(QStringLiteral("Anular Venda"), QDialogButtonBox::ActionRole);
        cancelSale->setObjectName(QStringLiteral("voidSale"));
        cancelSale->setAutoDefault(false);
        QObject::connect(cancelSale, &QPushButton::clicked, &dialog,
                         [&dialog] { dialog.done(kVoidAnswer); });
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Laid out like the program's other dialogs, with the sale named inside it too.
    auto* heading = new QLabel(dialog.windowTitle());
    heading->setObjectName(QStringLiteral("dialogTitle"));
    auto* outer = new QVBoxLayout(&dialog);
    outer->setContentsMargins(24, 24, 24, 20);
    outer->setSpacing(16);
    heading->setWordWrap(true);
    outer->addWidget(heading);
    // A sale of many lines scrolls between the heading and the buttons.
    outer->addWidget(new ui::FittedScrollArea(content, &dialog), 1);
    outer->addWidget(buttons);
    ui::fitToScreen(&dialog);
    // exec() gives 1 for Accepted and 0 for Rejected, so kVoidAnswer, being 2, cannot be confused
    // with them. Esc or closing the window gives 0 and so counts as Close, as does any other code.
    const int answer = dialog.exec();
    return answer == kVoidAnswer         ? SaleDetailsAnswer::Void
           : answer == QDialog::Accepted ? SaleDetailsAnswer::Print
                                         : SaleDetailsAnswer::Close;
}

SaleVoidOutcome showSaleDetails(Shop& shop, const Record& sale, const SaleDetails& details,
                                PrintService* printService, QWidget* parent) {
    // Worked out before the dialog opens and not refreshed while it is up; askToVoidSale looks at
    // the signed-in user again before anything is voided.
    const bool offerVoid = !isVoided(sale) && mayCorrect(Auth::currentUser(shop));
    const SaleDetailsAnswer answer = askSaleDetails(details, offerVoid, parent);
    if (answer == SaleDetailsAnswer::Void) {
        return askToVoidSale(shop, details.saleId, details.receiptNo, parent);
    }
    // Without a print service the answer is treated like Close: nothing is printed and nothing is
    // reported.
    if (answer == SaleDetailsAnswer::Print && printService != nullptr) {
        try {
            // Printing can fail in two ways, by a returned text or by an exception. Both end on
            // the console, so a failed reprint does not interrupt the caller.
            const QString printerFailure = ReceiptPrinter::printSale(shop, sale, *printService);
            if (!printerFailure.isEmpty()) {
                std::cerr << printerFailure.toStdString() << '\n';
            }
        } catch (const std::exception& error) {
            std::cerr << error.what() << '\n';
        }
    }
    // Closing and printing both return the default outcome, voided false with an empty message,
    // the same as a void question that was cancelled.
    return {};
}

}  // namespace velastra
