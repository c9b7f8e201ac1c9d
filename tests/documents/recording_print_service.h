#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "documents/print_service.h"

namespace velastra::test {

// Stands in for the system's printers: keeps what it was asked to print, and on which printer
// (empty for the print dialog). `whileOpen` runs where the dialog would be open, as a person
// using the window meanwhile; `failWith` makes the dialog's printing fail with that text.
// `installed` are the printers it knows; printing on another fails, as does printing on
// `broken`.
class RecordingPrintService final : public PrintService {
public:
    struct Job {
        QByteArray pdf;
        QString name;
        QString printer;
    };

    void printPdfOn(const QString& printerName, const QByteArray& pdf,
                    const QString& jobName) override {
        if (!installed.contains(printerName) || printerName == broken) {
            throw std::runtime_error("A impressora não aceitou o trabalho.");
        }
        jobs.push_back(Job{pdf, jobName, printerName});
    }
    QStringList printerNames() const override { return installed; }

    void printPdf(const QByteArray& pdf, const QString& jobName) override {
        jobs.push_back(Job{pdf, jobName, QString()});
        if (whileOpen) {
            whileOpen();
        }
        if (failWith) {
            throw std::runtime_error(*failWith);
        }
    }

    std::vector<Job> jobs;
    std::function<void()> whileOpen;
    std::optional<std::string> failWith;
    QStringList installed;
    QString broken;
};

}  // namespace velastra::test
