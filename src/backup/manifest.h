#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace velastra::backup {

// What a copy holds, written beside its boxes as manifest.json: each file's size and SHA-256,
// the program's version and the number of records of each kind.
struct Manifest {
    struct File {
        QString name;
        std::uint64_t size = 0;
        QByteArray sha256;  // hex
    };

    QDateTime created;
    QString version;
    std::vector<File> files;
    // "users", "products", "sales", "movements", "expenses"
    std::map<QString, qint64> counts;
};

inline constexpr const char* kManifestName = "manifest.json";

QByteArray manifestJson(const Manifest& manifest);
// Throws BackupError when the text is no manifest of this program.
Manifest parseManifest(const QByteArray& json);

// The count name of a box in the manifest, or nothing for the settings box.
QString countNameOf(const QString& boxName);

}  // namespace velastra::backup
