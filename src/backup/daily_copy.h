#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

#include "box_copy.h"

class QThread;

namespace velastra::backup {

// The copy of the six boxes that the program makes, unasked, at its first start of each day
// into "backups/YYYY-MM-DD" of its data directory, followed by the removal of the daily
// copies that are no longer kept. The copying runs in a worker thread: the thread that owns
// the boxes only measures them, so the first screen never waits for it.
class DailyCopy final : public QObject {
    Q_OBJECT
public:
    // Copies the boxes of `store`, which must outlive the copy.
    explicit DailyCopy(const store::BoxStore& store, QObject* parent = nullptr);
    // Waits for a copy under way: it must not outlive the folder it writes to.
    ~DailyCopy() override;

    // Starts today's copy on the boxes' thread, unless today's folder exists or a copy is
    // under way. Returns whether one was started.
    bool start();
    bool isRunning() const { return _worker != nullptr; }
    // Starts the copy of each new day at the next local midnight by the clock, and at every
    // midnight after, for as long as the program stays open.
    void repeatAtMidnight();
    // The timer of the next midnight's copy; a test that has moved the clock fires it.
    QTimer& midnightTimer() { return _midnight; }
    // While paused (the boxes being replaced by a restore), start() starts nothing.
    void setPaused(bool paused) { _paused = paused; }

    // Where the daily copies are kept.
    static QString folderOf(const QString& dataDirectory);
    // The newest daily copy's folder, or the empty text when there is none. Throws
    // StoreError when the folder of the copies cannot be read.
    static QString latestCopy(const QString& dataDirectory, store::FileSystem& fileSystem);

signals:
    // The copy has ended; `failure` is empty when it was made, checked and rotated.
    void finished(const QString& failure);

private:
    void launch();
    void workerDone(bool boxChanged, const QString& failure);

    const store::BoxStore& _store;
    QString _directory;
    QString _target;
    QThread* _worker = nullptr;
    int _attempts = 0;
    bool _paused = false;
    QTimer _midnight;
};

}  // namespace velastra::backup
