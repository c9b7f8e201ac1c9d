/*
 * Converts a Manifest to JSON and back, and decides under which name a box's record count is kept.
 * The writer and the checker of a backup folder both go through countNameOf, so a changed name
 * would no longer match the counts in copies already made.
 */
#include "manifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "backup_error.h"
#include "common/box_names.h"

namespace velastra::backup {
namespace {

// Carries no milliseconds and no time zone: the text is read back as local time, and text that
// does not fit gives an invalid date instead of an exception.
const QString kCreatedFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

}  // namespace

QString countNameOf(const QString& boxName) {
    if (boxName == QLatin1String(boxes::kStockLog)) {
        return QStringLiteral("movements");
    }
    if (boxName == QLatin1String(boxes::kKv)) {
        return {};
    }
    return boxName;
}

QByteArray manifestJson(const Manifest& manifest) {
    QJsonArray files;
    for (const Manifest::File& file : manifest.files) {
        files.append(QJsonObject{{QStringLiteral("name"), file.name},
                                 {QStringLiteral("size"), static_cast<qint64>(file.size)},
                                 {QStringLiteral("sha256"), QString::fromLatin1(file.sha256)}});
    }
    QJsonObject counts;
    for (const auto& [name, count] : manifest.counts) {
        counts.insert(name, count);
    }
    const QJsonObject root{
        {QStringLiteral("program"), QStringLiteral("Velastra")},
        {QStringLiteral("version"), manifest.version},
        {QStringLiteral("created"), manifest.created.toString(kCreatedFormat)},
        {QStringLiteral("counts"), counts},
        {QStringLiteral("files"), files},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Manifest parseManifest(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Gives an empty object when parsing failed or the root is not an object, so the lookup below
    // can run in either case.
    const QJsonObject root = document.object();
    if (error.error != QJsonParseError::NoError ||
        root.value(QStringLiteral("program")).toString() != QLatin1String("Velastra")) {
        throw BackupError("O manifesto não é de uma cópia do Velastra.");
    }
    Manifest manifest;
    manifest.version = root.value(QStringLiteral("version")).toString();
    manifest.created =
        QDateTime::fromString(root.value(QStringLiteral("created")).toString(), kCreatedFormat);
    const QJsonObject counts = root.value(QStringLiteral("counts")).toObject();
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        // A count that is not a whole number becomes -1, which no box can hold, so
        // checkBackupFolder rejects the copy when it compares that count.
        manifest.counts[it.key()] = it.value().toInteger(-1);
    }
    for (const QJsonValue& value : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = value.toObject();
        // A missing size, a text such as "12" or a fraction such as 12.5 becomes -1 and is
        // refused; 0 is accepted.
        const qint64 size = file.value(QStringLiteral("size")).toInteger(-1);
        if (size < 0) {
            throw BackupError("O manifesto tem um tamanho de ficheiro inválido.");
        }
        manifest.files.push_back({file.value(QStringLiteral("name")).toString(),
                                  static_cast<std::uint64_t>(size),
                                  file.value(QStringLiteral("sha256")).toString().toLatin1()});
    }
    return manifest;
}

}  // namespace velastra::backup
