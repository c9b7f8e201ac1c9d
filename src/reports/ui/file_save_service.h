#pragma once

#include <QPointer>
#include <QWidget>

#include "reports/share_service.h"

namespace velastra {

// Offers a file through a save dialog that proposes its name in the user's documents
// folder, filtered by the file's own kind, and writes the bytes where the user chose; several
// files go through one folder dialog instead. Declining a dialog writes nothing.
class FileSaveService final : public ShareService {
public:
    // The dialog is modal over `parent`.
    explicit FileSaveService(QWidget* parent = nullptr) : _parent(parent) {}

    void offerFile(const QByteArray& bytes, const QString& fileName) override;
    std::optional<QString> saveFilesInFolder(const std::vector<SharedFile>& files) override;

private:
    QPointer<QWidget> _parent;
};

// Replaces the file at `path` with `bytes` as a whole, or leaves it untouched; throws
// std::runtime_error naming the file and the system's reason when it cannot.
void writeWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace velastra
