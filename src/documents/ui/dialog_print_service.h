#pragma once

#include <QPointer>
#include <QWidget>

#include "documents/print_service.h"

namespace velastra {

// Prints through the system print dialog: each page of the PDF is drawn onto the chosen
// printer at the page's own size, whatever paper the dialog proposes.
class DialogPrintService final : public PrintService {
public:
    // The dialog is modal over `parent`.
    explicit DialogPrintService(QWidget* parent = nullptr) : _parent(parent) {}

    void printPdf(const QByteArray& pdf, const QString& jobName) override;

private:
    QPointer<QWidget> _parent;
};

}  // namespace velastra
