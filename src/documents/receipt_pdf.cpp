#include "receipt_pdf.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

#include "common/money.h"
#include "common/payment_ref.h"
#include "common/utils.h"
#include "common/voided_sale.h"
#include "documents/pdf_column.h"

namespace velastra {
namespace {

constexpr double kRollWidthMm = 72.1;
constexpr double kMarginMm = 2.0;
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr int kResolution = 1200;

// The margins are left by the painter rather than given to the page layout, which would
// round them to whole points.
QPageLayout rollPage(double heightPoints) {
    const QPageSize size(QSizeF(kRollWidthMm, heightPoints / kPointsPerMm), QPageSize::Millimeter,
                         QStringLiteral("Recibo"), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Point);
}

void item(PdfColumn& column, const ReceiptItem& line) {
    column.text(line.name, 10, false, Qt::AlignLeft);
    column.row(QStringLiteral("  %1 × %2").arg(line.qty).arg(Utils::money(line.price)),
               Utils::money(line.lineTotal));
}

void layOut(PdfColumn& column, const ReceiptContent& content) {
    column.text(content.shopName, 14, true, Qt::AlignHCenter);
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
    if (money::toCents(content.change) > 0) {
        column.row(QStringLiteral("Troco"), Utils::money(content.change));
    }
    column.gap(8);
    if (!content.cashierName.isEmpty()) {
        column.text(QStringLiteral("Atendido por: ") + content.cashierName, 9, false,
                    Qt::AlignHCenter);
    }
    column.text(content.footer, 9, false, Qt::AlignHCenter);
    column.gap(8);

    column.gap(8);
    column.divider(0.6);
    column.gap(6);
    column.qrCode(content.qrText(), 70);
    column.gap(6);
    column.divider(0.6);
    column.gap(4);
    column.text(QStringLiteral("Powered by Orvalis"), 10, true, Qt::AlignHCenter);
}

}  // namespace

QByteArray buildReceiptPdf(const ReceiptContent& content, const PdfTheme& theme) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setCreator(QStringLiteral("Velastra"));
    // The width is known before the content; the height only after it has been measured.
    writer.setPageLayout(rollPage(1000));
    const double margin = kMarginMm * kPointsPerMm;
    const double pageWidth = writer.pageLayout().fullRect(QPageLayout::Point).width();
    PdfColumn column(theme, writer, pageWidth - 2 * margin);
    layOut(column, content);

    // Whole points, rounded up, so that the page, kept in whole points, never cuts the content.
    writer.setPageLayout(rollPage(std::ceil(column.height() + 2 * margin)));
    QPainter painter(&writer);
    const double scale = kResolution / 72.0;
    painter.translate(margin * scale, margin * scale);
    column.paint(painter);
    painter.end();
    return buffer.data();
}

}  // namespace velastra
