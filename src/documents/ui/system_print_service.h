#pragma once

#include <QPointer>
#include <QWidget>

#include "documents/print_service.h"

namespace velastra {

// Prints through the system's printers: each page of the PDF is drawn onto the printer at the
// page's own size, whatever paper the printer or its dialog proposes.
class SystemPrintService final : public PrintService {
public:
    // The dialog is modal over `parent`.
    explicit SystemPrintService(QWidget* parent = nullptr) : _parent(parent) {}

    void printPdf(const QByteArray& pdf, const QString& jobName) override;
    void printPdfOn(const QString& printerName, const QByteArray& pdf,
                    const QString& jobName) override;
    QStringList printerNames() const override;

private:
    QPointer<QWidget> _parent;
};

}  // namespace velastra
