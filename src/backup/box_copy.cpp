#include "box_copy.h"

#include <QCryptographicHash>

#include "backup_error.h"
#include "box_contents.h"
#include "store/box_store.h"
#include "store/format.h"
#include "store/store_error.h"

namespace velastra::backup {
namespace {

QString boxFileName(const QString& name) {
    return name + QLatin1String(store::format::kBoxSuffix);
}

// The first `length` bytes of the box file, read in one go so that the file is held open
// for as short a time as possible.
store::Bytes readPrefix(const BoxSnapshot& snapshot, store::FileSystem& fileSystem) {
    std::unique_ptr<const store::FileContents> contents;
    try {
        contents = fileSystem.readContents(snapshot.path.toStdString());
    } catch (const store::StoreError& error) {
        throw BackupError(QStringLiteral("Não foi possível ler %1: %2")
                              .arg(snapshot.path, QString::fromStdString(error.what()))
                              .toStdString());
    }
    if (contents->bytes().size() < snapshot.length) {
        throw BoxChanged(snapshot.path.toStdString() + " is shorter than when it was measured");
    }
    store::Bytes bytes(snapshot.length);
    contents->copyOut(0, bytes.data(), bytes.size());
    return bytes;
}

}  // namespace

BoxSnapshot snapshotBox(const store::BoxStore& store, const char* name) {
    const auto box = store.find(name);
    const QString dataDirectory = QString::fromStdString(store.directory());
    const QString fileName = boxFileName(QString::fromLatin1(name));
    return BoxSnapshot{QString::fromLatin1(name), dataDirectory + QLatin1Char('/') + fileName,
                       box->fileSize(), box->count()};
}

QByteArray sha256Hex(store::ByteView bytes) {
    return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex();
}

CopiedFile copyBox(const BoxSnapshot& snapshot, const QString& targetDirectory,
                   store::FileSystem& fileSystem) {
    const QString fileName = boxFileName(snapshot.name);
    store::Bytes original = readPrefix(snapshot, fileSystem);
    const std::string target = (targetDirectory + QLatin1Char('/') + fileName).toStdString();
    store::Bytes copy;
    try {
        auto out = fileSystem.createEmpty(target);
        out->writeAt(0, original);
        out->sync();
        out.reset();
        copy = fileSystem.readAll(target);
    } catch (const store::StoreError& error) {
        throw BackupError(QStringLiteral("Não foi possível escrever a cópia de %1: %2")
                              .arg(fileName, QString::fromStdString(error.what()))
                              .toStdString());
    }
    if (copy != original) {
        throw BackupError(QStringLiteral("A cópia de %1 não é igual ao que foi escrito.")
                              .arg(fileName)
                              .toStdString());
    }
    // A three-year sales box is tens of megabytes: one copy in memory is enough from here.
    store::Bytes().swap(original);
    // The copy holds the box file's bytes up to the snapshot, so the store's reader finds in
    // it what the open box held then, provided it ends on a whole entry and counts as many
    // live keys as the box did. Anything else means the file was replaced meanwhile.
    LiveEntries copied;
    try {
        copied = readLiveEntries(copy, fileName);
    } catch (const BackupError& error) {
        throw BoxChanged(error.what());
    }
    if (copied.size() != snapshot.liveCount) {
        throw BoxChanged(fileName.toStdString() + " no longer holds what the box held");
    }
    return CopiedFile{fileName, copy.size(), sha256Hex(copy), copied.size()};
}

}  // namespace velastra::backup
