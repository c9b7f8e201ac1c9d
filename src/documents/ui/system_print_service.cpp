#include "system_print_service.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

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

// The PDF's pages, read before any printer or dialog is started.
class PrintablePdf {
public:
    explicit PrintablePdf(const QByteArray& pdf) : _bytes(pdf), _source(&_bytes) {
        _source.open(QIODevice::ReadOnly);
        _document.load(&_source);
        if (_document.status() != QPdfDocument::Status::Ready || _document.pageCount() < 1) {
            throw std::runtime_error("The document to print could not be read.");
        }
    }

    QPageLayout firstPageLayout() const { return pageLayoutOf(_document.pagePointSize(0)); }

    // Draws every page on a printer that is ready to print. False when the printer could
    // not be started or reported an error.
    bool drawOn(QPrinter& printer) {
        // The printer or its dialog proposes its own paper; the document keeps the size it
        // was made for.
        printer.setPageLayout(firstPageLayout());
        QPainter painter;
        if (!painter.begin(&printer)) {
            return false;
        }
        const int dpi = std::min(printer.resolution(), kMaxRenderDpi);
        for (int page = 0; page < _document.pageCount(); ++page) {
            if (page > 0) {
                printer.setPageLayout(pageLayoutOf(_document.pagePointSize(page)));
                printer.newPage();
            }
            const QSizeF points = _document.pagePointSize(page);
            const QSize pixels = (points * dpi / 72.0).toSize();
            // Pages render on a transparent ground; paper is white.
            QImage image(pixels, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter(&image).drawImage(0, 0, _document.render(page, pixels));
            // At the page's own size; shrunk, in proportion, only when the paper is smaller.
            const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
            QSizeF size = points * printer.resolution() / 72.0;
            if (size.width() > paper.width() || size.height() > paper.height()) {
                size.scale(paper.size(), Qt::KeepAspectRatio);
            }
            painter.drawImage(QRectF(paper.topLeft(), size), image);
        }
        return painter.end() && printer.printerState() != QPrinter::Error;
    }

private:
    QByteArray _bytes;
    QBuffer _source;
    QPdfDocument _document;
};

}  // namespace

void SystemPrintService::printPdf(const QByteArray& pdf, const QString& jobName) {
    PrintablePdf document(pdf);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setFullPage(true);
    printer.setPageLayout(document.firstPageLayout());

    QPrintDialog dialog(&printer, _parent);
    dialog.setWindowTitle(jobName);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    if (!document.drawOn(printer)) {
        throw std::runtime_error("The printer could not be started.");
    }
}

void SystemPrintService::printPdfOn(const QString& printerName, const QByteArray& pdf,
                                    const QString& jobName) {
    PrintablePdf document(pdf);
    // QPrinter falls back to the default printer when the name is unknown: a receipt must
    // not land on the office's A4 printer because the roll printer was unplugged.
    if (!printerNames().contains(printerName)) {
        throw std::runtime_error("A impressora não está instalada neste computador.");
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerName);
    printer.setDocName(jobName);
    printer.setFullPage(true);
    if (!printer.isValid() || !document.drawOn(printer)) {
        throw std::runtime_error("A impressora não aceitou o trabalho.");
    }
}

QStringList SystemPrintService::printerNames() const {
    return QPrinterInfo::availablePrinterNames();
}

}  // namespace velastra
