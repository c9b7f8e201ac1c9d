/*
 * Makes key events that carry their own time stamps and queues them on a window, which keeps the
 * moment a key was pressed apart from the moment it is read. StampedKeys::post moves the stamp on
 * and queues a press and a release per character. scan calls it with a scanner's gap and decides
 * where the event loop runs in between. The stamp carries over between calls on one StampedKeys,
 * so two posts without a pause read as one run of keys.
 */
#include "stamped_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

namespace velastra::test {
namespace {

// Qt numbers the digit keys and the letter keys in sequence, so 'b' and 'B' both give Key_A + 1. A
// letter with no Latin-1 form falls through to its code point, as punctuation does.
int keyOf(QChar c) {
    if (c == QLatin1Char('\n')) {
        return Qt::Key_Return;
    }
    if (c.isDigit()) {
        return Qt::Key_0 + c.digitValue();
    }
    if (c.isLetter() && c.toLatin1() != 0) {
        return Qt::Key_A + (c.toUpper().toLatin1() - 'A');
    }
    return c.unicode();
}

}  // namespace

void StampedKeys::post(QWindow* window, const QString& text, qint64 gapMs) {
    for (const QChar c : text) {
        _stamp += gapMs;
        const int key = keyOf(c);
        const QString typed = c == QLatin1Char('\n') ? QStringLiteral("\r") : QString(c);
        // A capital letter comes with Shift pressed first, from a keyboard and a scanner alike.
        const bool shifted = c.isUpper();
        if (shifted) {
            // Bears the same stamp as its letter, so the gap between letters stays gapMs.
            auto* shift = new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
            shift->setTimestamp(static_cast<quint64>(_stamp));
            QCoreApplication::postEvent(window, shift);
        }
        const Qt::KeyboardModifiers modifiers = shifted ? Qt::ShiftModifier : Qt::NoModifier;
        auto* press = new QKeyEvent(QEvent::KeyPress, key, modifiers, typed);
        press->setTimestamp(static_cast<quint64>(_stamp));
        // The release is one millisecond later without moving the stamp: at a 2 ms gap the stamps
        // run press 2, release 3, press 4.
        auto* release = new QKeyEvent(QEvent::KeyRelease, key, modifiers, typed);
        release->setTimestamp(static_cast<quint64>(_stamp + 1));
        // postEvent takes ownership and deletes the event after delivery, so these must come from
        // new.
        QCoreApplication::postEvent(window, press);
        QCoreApplication::postEvent(window, release);
    }
}

void scan(StampedKeys& keys, QWindow* window, const QString& text, Arrival arrival) {
    constexpr qint64 kScannerGapMs = 2;
    switch (arrival) {
        case Arrival::AsTyped:
            for (const QChar c : text) {
                keys.post(window, QString(c), kScannerGapMs);
                QTest::qWait(kScannerGapMs);
            }
            break;
        case Arrival::OneClump:
            keys.post(window, text, kScannerGapMs);
            QCoreApplication::processEvents();
            break;
        case Arrival::SlowClumps: {
            // The 14 characters of a 13-digit code with its Enter split into 7 and 7. The wait
            // between the halves is real time and leaves the stamps alone, so the eighth key is
            // still stamped 2 ms after the seventh.
            const qsizetype half = text.size() / 2;
            keys.post(window, text.left(half), kScannerGapMs);
            QCoreApplication::processEvents();
            // Long enough for every timer of the till to run out before the rest is read.
            QTest::qWait(200);
            keys.post(window, text.mid(half), kScannerGapMs);
            QCoreApplication::processEvents();
            break;
        }
    }
    QCoreApplication::processEvents();
}

}  // namespace velastra::test
