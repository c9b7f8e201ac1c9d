#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "documents/print_service.h"

namespace velastra::test {

// Stands in for the system print dialog: keeps what it was asked to print. `whileOpen` runs
// where the dialog would be open, as a person using the window meanwhile; `failWith` makes
// the printing fail with that text.
class RecordingPrintService final : public PrintService {
public:
    struct Job {
        QByteArray pdf;
        QString name;
    };

    void printPdf(const QByteArray& pdf, const QString& jobName) override {
        jobs.push_back(Job{pdf, jobName});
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
};

}  // namespace velastra::test
