/*
 * Lays a receipt out as blocks in a column and has them made into a one-page PDF. The layout runs
 * as a callback of buildRollPdf, which creates the column, calls the layout once, sizes the page
 * from the resulting height and only then paints. The order of the calls in layOut is therefore
 * the order on paper, and each block added makes the page longer.
 */
#include "receipt_pdf.h"

#include "common/money.h"
#include "common/payment_ref.h"
#include "common/utils.h"
#include "common/voided_sale.h"
#include "documents/pdf_column.h"
#include "documents/roll_pdf.h"

namespace velastra {
namespace {

// Takes two blocks: the name, which may wrap over several lines, then a row with quantity and
// price at the left and the line's total at the right.
void item(PdfColumn& column, const ReceiptItem& line) {
    column.text(line.name, 10, false, Qt::AlignLeft);
    column.row(QStringLiteral("  %1 × %2").arg(line.qty).arg(Utils::money(line.price)),
               Utils::money(line.lineTotal));
}

void layOut(PdfColumn& column, const ReceiptContent& content) {
    column.text(content.shopName, 14, true, Qt::AlignHCenter);
    // The column gives even an empty text one line, so optional lines are tested here rather than
    // added empty.
    if (!content.shopAddress.isEmpty()) {
        column.text(content.shopAddress, 9, false, Qt::AlignHCenter);
    }
    if (!content.shopNuit.isEmpty()) {
        column.text(QStringLiteral("NUIT: ") + content.shopNuit, 9, false, Qt::AlignHCenter);
    }
    if (!content.shopPhone.isEmpty()) {
        column.text(QStringLiteral("Tel: ") + content.shopPhone, 9, false, Qt::AlignHCenter);
    }
    column.gap(6);
    column.divider();
    column.row(QStringLiteral("Recibo #") + content.receiptNo,
               Utils::dateYmd(content.date) + QStringLiteral("  ") + Utils::timeHm(content.date),
               false, 9);
    if (content.voided) {
        column.text(QString::fromUtf8(kVoidedMark), 14, true, Qt::AlignHCenter);
    }
    column.divider();
    for (const ReceiptItem& line : content.items) {
        item(column, line);
        column.gap(2);
    }
    column.divider();
    column.row(QStringLiteral("Pagamento"), content.paymentLabel);
    if (!content.paymentRef.isEmpty()) {
        column.row(QString::fromUtf8(kPaymentRefCaption), content.paymentRef);
    }
    column.row(QStringLiteral("Total"), Utils::money(content.total), true, 12);
    column.row(QStringLiteral("Recebido"), Utils::money(content.received));
    // Zero or negative change leaves the row out; the test is made on the amount in cents, not on
    // the raw double.
    if (money::toCents(content.change) > 0) {
        column.row(QStringLiteral("Troco"), Utils::money(content.change));
    }
    column.gap(8);
    if (!content.cashierName.isEmpty()) {
        column.text(QStringLiteral("Atendido por: ") + content.cashierName, 9, false,
                    Qt::AlignHCenter);
    }
    // Added without a test, so an empty footer still keeps one blank line.
    column.text(content.footer, 9, false, Qt::AlignHCenter);
    column.gap(8);

    // Adds to the gap above, making 16 points between the footer and the divider's band.
    column.gap(8);
    column.divider(0.6);
    column.gap(6);
    // A side of 70 points is about 24.7 mm (70 / 72 × 25.4) and fits the column, which is about
    // 192.7 points wide: 204 less two margins of 5.67.
    column.qrCode(content.qrText(), 70);
    column.gap(6);
    column.divider(0.6);
    column.gap(4);
    column.text(QStringLiteral("Powered by Orvalis"), 10, true, Qt::AlignHCenter);
}

}  // namespace

// The lambda may hold `content` by reference because buildRollPdf both calls it and paints the
// column before returning.
QByteArray buildReceiptPdf(const ReceiptContent& content, const PdfTheme& theme) {
    return buildRollPdf(theme, QStringLiteral("Recibo"),
                        [&content](PdfColumn& column) { layOut(column, content); });
}

}  // namespace velastra
