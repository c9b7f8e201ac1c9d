#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velastra {

// The system's printing, behind an interface so that tests can see what would be printed.
class PrintService {
public:
    // The name of a print job when the document gives none.
    static constexpr const char* kDefaultJobName = "Document";

    virtual ~PrintService() = default;

    // Shows the print dialog for the PDF's own bytes as a job of that name and returns once
    // the dialog has closed, whether the user printed or cancelled. Throws when the
    // document cannot be printed.
    virtual void printPdf(const QByteArray& pdf, const QString& jobName) = 0;
    // Prints the PDF on the named printer without asking, and returns once the job was handed
    // to the system. Throws, with a sentence for the cashier, when the printer is not
    // installed or cannot take the job.
    virtual void printPdfOn(const QString& printerName, const QByteArray& pdf,
                            const QString& jobName) = 0;
    // The printers installed on this computer, by name.
    virtual QStringList printerNames() const = 0;
};

}  // namespace velastra
