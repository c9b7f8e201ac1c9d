#include "daily_copy.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <iostream>

#include "backup_error.h"
#include "backup_folder.h"
#include "common/box_names.h"
#include "common/clock.h"
#include "manifest.h"
#include "rotation.h"
#include "store/store_error.h"

namespace velastra::backup {
namespace {

// A compaction that replaces a box file while it is being copied makes the copy start over
// from a fresh measure; this many times at most.
constexpr int kMaxAttempts = 3;

// The folder of the daily copies, in the data directory.
constexpr const char* kBackups = "backups";

void removeOldCopies(const QString& backups, const QDate& today, store::FileSystem& fileSystem) {
    QStringList names;
    for (const store::DirectoryEntry& entry : fileSystem.list(backups.toStdString())) {
        if (entry.directory) {
            names.append(QString::fromStdString(entry.name));
        }
    }
    QStringList removed = dailyCopiesToRemove(names, today);
    // Copies interrupted on earlier days: only this worker writes here, so none is under way.
    for (const QString& name : names) {
        if (name.endsWith(QStringLiteral(".partial")) &&
            QDate::fromString(name.chopped(8), QStringLiteral("yyyy-MM-dd")).isValid()) {
            removed.append(name);
        }
    }
    for (const QString& name : removed) {
        const QString folder = backups + QLatin1Char('/') + name;
        try {
            removeFolder(folder, fileSystem);
        } catch (const store::StoreError& error) {
            std::cerr << "Could not remove " << folder.toStdString() << ": " << error.what()
                      << '\n';
            throw BackupError(QStringLiteral("Não foi possível apagar a cópia antiga %1.")
                                  .arg(shownPath(folder))
                                  .toStdString());
        }
    }
}

// Whether "backups" in the data directory is a folder of its own: not a link, whose copies
// and removals would happen wherever it leads. False when there is none, or something else.
bool ownFolderHolds(const QString& dataDirectory, store::FileSystem& fileSystem) {
    const auto entries = fileSystem.list(dataDirectory.toStdString());
    return std::ranges::find(entries, store::DirectoryEntry{kBackups, true}) != entries.end();
}

// Whether the folder is a finished copy (its manifest is written last) with users in it.
bool holdsUsers(const QString& folder, store::FileSystem& fileSystem) {
    try {
        const Manifest manifest = readManifest(folder, fileSystem);
        const auto users = manifest.counts.find(QStringLiteral("users"));
        return users != manifest.counts.end() && users->second > 0;
    } catch (const BackupError&) {
        return false;
    }
}

bool isFinishedCopy(const QString& folder, store::FileSystem& fileSystem) {
    try {
        readManifest(folder, fileSystem);
        return true;
    } catch (const BackupError&) {
        return false;
    }
}

// A shop whose users box opened empty while its other boxes hold records has lost its users:
// a copy of it would replace, in rotation, the copies that can still let someone in.
bool usersLost(const std::vector<BoxSnapshot>& snapshots) {
    bool usersEmpty = false;
    bool othersHold = false;
    for (const BoxSnapshot& snapshot : snapshots) {
        if (snapshot.name == QLatin1String(boxes::kUsers)) {
            usersEmpty = snapshot.liveCount == 0;
        } else if (snapshot.name != QLatin1String(boxes::kKv)) {
            othersHold = othersHold || snapshot.liveCount > 0;
        }
    }
    return usersEmpty && othersHold;
}

// How long from `now` until the next local midnight.
std::chrono::milliseconds untilMidnight(const QDateTime& now) {
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    return std::chrono::milliseconds(std::max<qint64>(now.msecsTo(midnight), 0) + 1000);
}

}  // namespace

DailyCopy::DailyCopy(const store::BoxStore& store, QObject* parent)
    : QObject(parent), _store(store), _directory(QString::fromStdString(store.directory())) {
    _midnight.setSingleShot(true);
    _midnight.setTimerType(Qt::VeryCoarseTimer);
    connect(&_midnight, &QTimer::timeout, this, [this] {
        // A copy still under way, or a day whose folder exists, makes start() do nothing.
        start();
        repeatAtMidnight();
    });
}

DailyCopy::~DailyCopy() {
    if (_worker != nullptr) {
        _worker->wait();
        delete _worker;
    }
}

QString DailyCopy::folderOf(const QString& dataDirectory) {
    return dataDirectory + QLatin1Char('/') + QLatin1String(kBackups);
}

QString DailyCopy::latestCopy(const QString& dataDirectory, store::FileSystem& fileSystem) {
    const QString backups = folderOf(dataDirectory);
    if (!fileSystem.exists(dataDirectory.toStdString()) ||
        !ownFolderHolds(dataDirectory, fileSystem)) {
        return {};
    }
    QStringList days;
    for (const store::DirectoryEntry& entry : fileSystem.list(backups.toStdString())) {
        const QString name = QString::fromStdString(entry.name);
        const QDate day = QDate::fromString(name, QStringLiteral("yyyy-MM-dd"));
        if (entry.directory && day.isValid() && dailyFolderName(day) == name) {
            days.append(name);
        }
    }
    days.sort();
    // A copy taken after the users were lost would let nobody in: the newest that holds them.
    for (auto day = days.crbegin(); day != days.crend(); ++day) {
        const QString folder = backups + QLatin1Char('/') + *day;
        if (holdsUsers(folder, fileSystem)) {
            return folder;
        }
    }
    return {};
}

void DailyCopy::repeatAtMidnight() {
    _midnight.start(untilMidnight(clock::now()));
}

bool DailyCopy::start() {
    if (_worker != nullptr || _paused) {
        return false;
    }
    _target = folderOf(_directory) + QLatin1Char('/') + dailyFolderName(clock::now().date());
    // A folder of today's name left half-written (without its manifest) is made again.
    if (_store.fileSystem()->exists(_target.toStdString()) &&
        isFinishedCopy(_target, *_store.fileSystem())) {
        return false;
    }
    _attempts = 0;
    launch();
    return true;
}

void DailyCopy::launch() {
    ++_attempts;
    std::vector<BoxSnapshot> snapshots;
    try {
        for (const char* name : boxes::kStartupOrder) {
            snapshots.push_back(snapshotBox(_store, name));
        }
    } catch (const std::exception& error) {
        // Deferred so that the caller of start() is never called back from inside it.
        QMetaObject::invokeMethod(
            this, [this, reason = QString::fromStdString(error.what())] { emit finished(reason); },
            Qt::QueuedConnection);
        return;
    }
    if (usersLost(snapshots)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit finished(QStringLiteral(
                    "não há utilizadores nos dados; as cópias anteriores ficam como estão."));
            },
            Qt::QueuedConnection);
        return;
    }
    const QDateTime now = clock::now();
    _worker = QThread::create([this, snapshots = std::move(snapshots), target = _target, now,
                               directory = _directory, backups = folderOf(_directory),
                               fileSystem = _store.fileSystem()] {
        bool changed = false;
        QString failure;
        try {
            try {
                const auto entries = fileSystem->list(directory.toStdString());
                const auto found =
                    std::ranges::find(entries, std::string(kBackups), &store::DirectoryEntry::name);
                if (found != entries.end() && !found->directory) {
                    throw BackupError(
                        QStringLiteral("Não foi possível escrever %1: %2 não é uma pasta dos dados "
                                       "(é uma ligação ou um ficheiro); nada foi escrito nem "
                                       "apagado.")
                            .arg(shownPath(target), shownPath(backups))
                            .toStdString());
                }
                fileSystem->createDirectories(backups.toStdString());
                // What is there under today's name is no finished copy (start() saw to that).
                removeFolder(target, *fileSystem);
            } catch (const store::StoreError& error) {
                throw BackupError(QStringLiteral("Não foi possível escrever %1: %2")
                                      .arg(shownPath(target), QString::fromStdString(error.what()))
                                      .toStdString());
            }
            writeBackupFolder(snapshots, target, now, *fileSystem);
            removeOldCopies(backups, now.date(), *fileSystem);
        } catch (const BoxChanged& error) {
            changed = true;
            failure = QString::fromStdString(error.what());
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
        }
        QMetaObject::invokeMethod(
            this, [this, changed, failure] { workerDone(changed, failure); }, Qt::QueuedConnection);
    });
    _worker->start(QThread::LowPriority);
}

void DailyCopy::workerDone(bool boxChanged, const QString& failure) {
    _worker->wait();
    delete _worker;
    _worker = nullptr;
    if (boxChanged && _attempts < kMaxAttempts) {
        launch();
        return;
    }
    emit finished(failure);
}

}  // namespace velastra::backup
