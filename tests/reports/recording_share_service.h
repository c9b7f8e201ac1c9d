#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "reports/share_service.h"

namespace velastra::test {

// Stands in for the save and folder dialogs: keeps every file it was offered or saved, and
// how many folders it was asked for; `failWith` makes the offer (or the saving of a file)
// fail with that text; `declineFolder` answers the folder dialog with no folder.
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

    std::optional<QString> saveFilesInFolder(const std::vector<SharedFile>& files) override {
        ++foldersAsked;
        if (declineFolder) {
            return std::nullopt;
        }
        for (const SharedFile& file : files) {
            offerFile(file.bytes, file.fileName);
        }
        return folder;
    }

    std::vector<Offer> offers;
    std::optional<std::string> failWith;
    bool declineFolder = false;
    int foldersAsked = 0;
    QString folder = QStringLiteral("/home/caixa/Contabilidade");
};

}  // namespace velastra::test
