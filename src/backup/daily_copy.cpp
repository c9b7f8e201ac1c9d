#include "daily_copy.h"

#include <QDir>
#include <QThread>

#include "backup_error.h"
#include "backup_folder.h"
#include "common/box_names.h"
#include "common/clock.h"
#include "rotation.h"
#include "store/store_error.h"

namespace velastra::backup {
namespace {

// A compaction that replaces a box file while it is being copied makes the copy start over
// from a fresh measure; this many times at most.
constexpr int kMaxAttempts = 3;

void removeOldCopies(const QString& backups, const QDate& today) {
    const QStringList names = QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList removed = dailyCopiesToRemove(names, today);
    // Copies interrupted on earlier days: only this worker writes here, so none is under way.
    for (const QString& name : names) {
        if (name.endsWith(QStringLiteral(".partial")) &&
            QDate::fromString(name.chopped(8), QStringLiteral("yyyy-MM-dd")).isValid()) {
            removed.append(name);
        }
    }
    for (const QString& name : removed) {
        if (!QDir(backups + QLatin1Char('/') + name).removeRecursively()) {
            throw BackupError(QStringLiteral("Não foi possível apagar a cópia antiga %1.")
                                  .arg(shownPath(backups + QLatin1Char('/') + name))
                                  .toStdString());
        }
    }
}

}  // namespace

DailyCopy::DailyCopy(const store::BoxStore& store, QObject* parent)
    : QObject(parent), _store(store), _directory(QString::fromStdString(store.directory())) {}

DailyCopy::~DailyCopy() {
    if (_worker != nullptr) {
        _worker->wait();
        delete _worker;
    }
}

QString DailyCopy::folderOf(const QString& dataDirectory) {
    return dataDirectory + QStringLiteral("/backups");
}

QString DailyCopy::latestCopy(const QString& dataDirectory) {
    const QString backups = folderOf(dataDirectory);
    QStringList days;
    for (const QString& name : QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDate day = QDate::fromString(name, QStringLiteral("yyyy-MM-dd"));
        if (day.isValid() && dailyFolderName(day) == name) {
            days.append(name);
        }
    }
    if (days.isEmpty()) {
        return {};
    }
    days.sort();
    return backups + QLatin1Char('/') + days.constLast();
}

bool DailyCopy::start() {
    if (_worker != nullptr) {
        return false;
    }
    _target = folderOf(_directory) + QLatin1Char('/') + dailyFolderName(clock::now().date());
    if (QFileInfo::exists(_target)) {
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
    const QDateTime now = clock::now();
    _worker = QThread::create([this, snapshots = std::move(snapshots), target = _target, now,
                               backups = folderOf(_directory)] {
        bool changed = false;
        QString failure;
        try {
            QDir().mkpath(backups);
            writeBackupFolder(snapshots, target, now, *store::FileSystem::native());
            removeOldCopies(backups, now.date());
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
