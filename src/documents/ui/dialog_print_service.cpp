#include "dialog_print_service.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <stdexcept>

namespace velastra {
namespace {

// Above this a page image grows large without printing any sharper on a receipt printer.
constexpr int kMaxRenderDpi = 600;

QPageLayout pageLayoutOf(const QSizeF& points) {
    return QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, QMarginsF());
}

}  // namespace

void DialogPrintService::printPdf(const QByteArray& pdf, const QString& jobName) {
    QByteArray bytes = pdf;
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&source);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) {
        throw std::runtime_error("The document to print could not be read.");
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(document.pagePointSize(0)));

    QPrintDialog dialog(&printer, _parent);
    dialog.setWindowTitle(jobName);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The dialog proposes its own paper; the document keeps the size it was made for.
    printer.setPageLayout(pageLayoutOf(document.pagePointSize(0)));

    QPainter painter;
    if (!painter.begin(&printer)) {
        throw std::runtime_error("The printer could not be started.");
    }
    const int dpi = std::min(printer.resolution(), kMaxRenderDpi);
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0) {
            printer.setPageLayout(pageLayoutOf(document.pagePointSize(page)));
            printer.newPage();
        }
        const QSizeF points = document.pagePointSize(page);
        const QSize pixels = (points * dpi / 72.0).toSize();
        // Pages render on a transparent ground; paper is white.
        QImage image(pixels, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter(&image).drawImage(0, 0, document.render(page, pixels));
        // At the page's own size; shrunk, in proportion, only when the paper is smaller.
        const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
        QSizeF size = points * printer.resolution() / 72.0;
        if (size.width() > paper.width() || size.height() > paper.height()) {
            size.scale(paper.size(), Qt::KeepAspectRatio);
        }
        painter.drawImage(QRectF(paper.topLeft(), size), image);
    }
    painter.end();
}

}  // namespace velastra
