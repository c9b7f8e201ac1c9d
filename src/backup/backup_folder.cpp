/*
 * Turns a set of box snapshots into a backup folder, and later tells whether such a folder still
 * matches what was written. Writing goes through a ".partial" sibling: copyBox fills it box by
 * box, the manifest built from its results goes in last, and a rename gives the folder its final
 * name. Checking starts from that manifest and compares the boxes with their listed size, hash and
 * count. Store failures leave both paths as BackupError, while a BoxChanged from copyBox passes
 * through so that the caller can take new snapshots.
 */
#include "backup_folder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <iostream>

#include "backup_error.h"
#include "box_contents.h"
#include "common/box_names.h"
#include "store/format.h"
#include "store/store_error.h"

namespace velastra::backup {
namespace {

// In bytes, so 1,048,576: readManifest refuses a larger file before parsing it, and one of exactly
// this size still passes.
constexpr std::size_t kLargestManifest = 1 << 20;

QString fileFailure(const QString& what, const store::StoreError& error) {
    return what + QStringLiteral(": ") + QString::fromStdString(error.what());
}

// Written, synced and read back: each box file was read back as it was copied.
void writeManifest(const Manifest& manifest, const QString& directory,
                   store::FileSystem& fileSystem) {
    const QByteArray json = manifestJson(manifest);
    const store::ByteView bytes(reinterpret_cast<const std::uint8_t*>(json.data()),
                                static_cast<std::size_t>(json.size()));
    const std::string path =
        (directory + QLatin1Char('/') + QLatin1String(kManifestName)).toStdString();
    try {
        auto out = fileSystem.createEmpty(path);
        out->writeAt(0, bytes);
        out->sync();
        // Lets go of the written file before it is opened again for the comparison below.
        out.reset();
        if (!std::ranges::equal(fileSystem.readAll(path), bytes)) {
            throw BackupError("O manifesto lido não é igual ao que foi escrito.");
        }
    } catch (const store::StoreError& error) {
        throw BackupError(
            fileFailure(QStringLiteral("Não foi possível escrever o manifesto"), error)
                .toStdString());
    }
}

void removeTree(const std::string& folder, store::FileSystem& fileSystem) {
    for (const store::DirectoryEntry& entry : fileSystem.list(folder)) {
        const std::string path = folder + '/' + entry.name;
        if (entry.directory) {
            removeTree(path, fileSystem);
        } else {
            fileSystem.remove(path);
        }
    }
    // Reached only once the loop has emptied the folder: with "a/b/c", the file c goes first, then
    // b, then a.
    fileSystem.removeDirectory(folder);
}

// Clearing up after a failure that is being reported already: a folder left behind is
// what the next copy removes first, or a ".partial" that no check accepts.
void removeAfterFailure(const QString& folder, store::FileSystem& fileSystem) {
    try {
        // Called from catch blocks, so a StoreError ends here: thrown on, it would take the place
        // of the failure being reported.
        removeFolder(folder, fileSystem);
    } catch (const store::StoreError& error) {
        std::cerr << "Could not remove " << folder.toStdString() << ": " << error.what() << '\n';
    }
}

}  // namespace

void removeFolder(const QString& folder, store::FileSystem& fileSystem) {
    if (fileSystem.exists(folder.toStdString())) {
        removeTree(folder.toStdString(), fileSystem);
    }
}

QString shownPath(const QString& folder) {
    return QDir::toNativeSeparators(QDir::cleanPath(folder));
}

Manifest writeBackupFolder(const std::vector<BoxSnapshot>& snapshots, const QString& folder,
                           const QDateTime& created, store::FileSystem& fileSystem) {
    // Tested before the try block, so this refusal leaves a ".partial" beside the folder
    // untouched.
    if (fileSystem.exists(folder.toStdString())) {
        throw BackupError(
            QStringLiteral("A pasta %1 já existe.").arg(shownPath(folder)).toStdString());
    }
    const QString partial = folder + QStringLiteral(".partial");
    Manifest manifest;
    manifest.created = created;
    manifest.version = QStringLiteral(VELASTRA_VERSION);
    try {
        // What an interrupted copy left behind is no copy.
        removeFolder(partial, fileSystem);
        fileSystem.createDirectories(partial.toStdString());
        for (const BoxSnapshot& snapshot : snapshots) {
            const CopiedFile copied = copyBox(snapshot, partial, fileSystem);
            manifest.files.push_back({copied.fileName, copied.size, copied.sha256});
            const QString countName = countNameOf(snapshot.name);
            // The box without a count name is listed among the files but gets no entry in the
            // counts; checkBackupFolder skips its count by the same rule.
            if (!countName.isEmpty()) {
                manifest.counts[countName] = static_cast<qint64>(copied.liveCount);
            }
        }
        // Last, so that a folder with a manifest has had its boxes copied and verified: DailyCopy
        // takes a readable manifest as the sign of a finished copy.
        writeManifest(manifest, partial, fileSystem);
        // The folder's own entries are synced before the rename, so that the final name does not
        // outlive a power cut without its files. The parent is synced after it, to make the new
        // name itself last: for "/data/backups/x" that is "/data/backups".
        fileSystem.syncDirectory(partial.toStdString());
        fileSystem.rename(partial.toStdString(), folder.toStdString());
        fileSystem.syncDirectory(QFileInfo(folder).absolutePath().toStdString());
    } catch (const store::StoreError& error) {
        removeAfterFailure(partial, fileSystem);
        throw BackupError(
            fileFailure(QStringLiteral("Não foi possível escrever %1").arg(shownPath(folder)),
                        error)
                .toStdString());
    } catch (...) {
        removeAfterFailure(partial, fileSystem);
        // Rethrows the same object, so BoxChanged keeps its type and DailyCopy can tell a retry
        // from a final failure.
        throw;
    }
    return manifest;
}

Manifest readManifest(const QString& folder, store::FileSystem& fileSystem) {
    const QString manifestPath = folder + QLatin1Char('/') + QLatin1String(kManifestName);
    if (!fileSystem.exists(manifestPath.toStdString())) {
        throw BackupError(QStringLiteral("%1 não é uma cópia de segurança do Velastra: falta %2.")
                              .arg(shownPath(folder), QLatin1String(kManifestName))
                              .toStdString());
    }
    try {
        // Measured before it is read: a manifest is a few hundred bytes.
        const auto json = fileSystem.readContents(manifestPath.toStdString());
        if (json->bytes().size() > kLargestManifest) {
            throw BackupError(QStringLiteral("O manifesto de %1 é grande demais (%2 bytes).")
                                  .arg(shownPath(folder))
                                  .arg(json->bytes().size())
                                  .toStdString());
        }
        return parseManifest(QByteArray(reinterpret_cast<const char*>(json->bytes().data()),
                                        static_cast<qsizetype>(json->bytes().size())));
    } catch (const store::StoreError& error) {
        throw BackupError(
            fileFailure(QStringLiteral("Não foi possível ler o manifesto"), error).toStdString());
    }
}

Manifest checkBackupFolder(const QString& folder, store::FileSystem& fileSystem) {
    Manifest manifest = readManifest(folder, fileSystem);
    for (const char* name : boxes::kStartupOrder) {
        const QString boxName = QString::fromLatin1(name);
        const QString fileName = boxName + QLatin1String(store::format::kBoxSuffix);
        const auto listed = std::find_if(manifest.files.begin(), manifest.files.end(),
                                         [&](const auto& file) { return file.name == fileName; });
        // A box for which isLaterBox holds may be absent from the manifest and is then passed over
        // without looking for its file; once listed, it is checked like the others.
        if (listed == manifest.files.end() && boxes::isLaterBox(name)) {
            continue;
        }
        if (listed == manifest.files.end()) {
            throw BackupError(
                QStringLiteral("O manifesto não inclui %1.").arg(fileName).toStdString());
        }
        store::Bytes bytes;
        try {
            bytes = fileSystem.readAll((folder + QLatin1Char('/') + fileName).toStdString());
        } catch (const store::StoreError& error) {
            throw BackupError(
                fileFailure(QStringLiteral("Não foi possível ler %1").arg(fileName), error)
                    .toStdString());
        }
        // Compared before hashing: a cut-off file is reported with both sizes instead of as a mere
        // hash mismatch.
        if (bytes.size() != listed->size) {
            throw BackupError(QStringLiteral("%1 tem %2 bytes; o manifesto diz %3.")
                                  .arg(fileName)
                                  .arg(bytes.size())
                                  .arg(listed->size)
                                  .toStdString());
        }
        // Compared as text, and sha256Hex gives lower-case digits, so the manifest must hold them
        // in lower case too.
        if (sha256Hex(bytes) != listed->sha256) {
            throw BackupError(
                QStringLiteral("%1 foi alterado depois da cópia: o SHA-256 não corresponde.")
                    .arg(fileName)
                    .toStdString());
        }
        // A matching hash shows only that the bytes are those listed; replaying them shows that
        // they form whole entries.
        const LiveEntries live = readLiveEntries(bytes, fileName);
        const QString countName = countNameOf(boxName);
        // A count missing from the manifest is added here as 0, so it matches only a box without
        // live keys; a box with 3 would be reported as 3 against 0.
        if (!countName.isEmpty() &&
            manifest.counts[countName] != static_cast<qint64>(live.size())) {
            throw BackupError(QStringLiteral("%1 tem %2 registos; o manifesto diz %3.")
                                  .arg(fileName)
                                  .arg(live.size())
                                  .arg(manifest.counts[countName])
                                  .toStdString());
        }
    }
    return manifest;
}

}  // namespace velastra::backup
