#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "reports/share_service.h"

namespace velastra::test {

// Stands in for the save dialog: keeps every file it was offered; `failWith` makes the offer
// fail with that text.
class RecordingShareService final : public ShareService {
public:
    struct Offer {
        QByteArray bytes;
        QString fileName;
    };

    void offerFile(const QByteArray& bytes, const QString& fileName) override {
        offers.push_back(Offer{bytes, fileName});
        if (failWith) {
            throw std::runtime_error(*failWith);
        }
    }

    std::vector<Offer> offers;
    std::optional<std::string> failWith;
};

}  // namespace velastra::test
