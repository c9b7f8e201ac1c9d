#include "roll_pdf.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace velastra {
namespace {

constexpr double kRollWidthMm = 72.1;
constexpr double kMarginMm = 2.0;
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr int kResolution = 1200;

// The margins are left by the painter rather than given to the page layout, which would
// round them to whole points.
QPageLayout rollPage(const QString& name, double heightPoints) {
    const QPageSize size(QSizeF(kRollWidthMm, heightPoints / kPointsPerMm), QPageSize::Millimeter,
                         name, QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Point);
}

}  // namespace

QByteArray buildRollPdf(const PdfTheme& theme, const QString& pageName,
                        const std::function<void(PdfColumn&)>& layOut) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setCreator(QStringLiteral("Velastra"));
    // The width is known before the content; the height only after it has been measured.
    writer.setPageLayout(rollPage(pageName, 1000));
    const double margin = kMarginMm * kPointsPerMm;
    const double pageWidth = writer.pageLayout().fullRect(QPageLayout::Point).width();
    PdfColumn column(theme, writer, pageWidth - 2 * margin);
    layOut(column);

    // Whole points, rounded up, so that the page, kept in whole points, never cuts the content.
    writer.setPageLayout(rollPage(pageName, std::ceil(column.height() + 2 * margin)));
    QPainter painter(&writer);
    const double scale = kResolution / 72.0;
    painter.translate(margin * scale, margin * scale);
    column.paint(painter);
    painter.end();
    return buffer.data();
}

}  // namespace velastra
