#pragma once

#include <QString>
#include <QtGlobal>

class QWindow;

namespace velastra::test {

// Keys as the window system hands them to the program: each stamped with the moment it was
// pressed, whenever the program gets round to reading it. A scanner's burst is keys a couple
// of milliseconds apart by their stamps; a busy till reads them late, in clumps.
class StampedKeys {
public:
    // Queues `text` for `window` ('\n' is Enter), each key `gapMs` after the one before by
    // its stamp. Nothing is read until the event loop runs.
    void post(QWindow* window, const QString& text, qint64 gapMs);
    // Time passing on the keyboard between two keys, by their stamps.
    void pause(qint64 ms) { _stamp += ms; }

private:
    qint64 _stamp = 5'000'000;
};

// How a burst reaches the till.
enum class Arrival {
    AsTyped,     // key by key, a couple of milliseconds apart
    OneClump,    // all at once, long after it was typed
    SlowClumps,  // in two clumps, the till so busy between them that its timers ran out
};

// Types `text` into `window` as a scanner does (2 ms apart by the stamps), delivered as
// `arrival` says, and runs the event loop until every key is read.
void scan(StampedKeys& keys, QWindow* window, const QString& text, Arrival arrival);

}  // namespace velastra::test
