#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

class QKeyEvent;
class QLineEdit;
class QWidget;
class QWindow;

namespace velastra {

// Tells a barcode scanner from a person at the keyboard, wherever the focus is within `scope`:
// its window, the questions it asks and their drop-downs. A USB scanner types its code and
// Enter a few milliseconds apart; a person's keys come further apart. Keys are timed by the
// stamp the window system put on each when it was pressed, never by when the till got round
// to reading it, so a burst that waited in the queue while the computer was busy, and arrives
// in clumps, is still the burst it was.
//
// Every letter or digit typed in the scope is held back until it is known to be no part of a
// scan: a key stamped more than kBurstGapMs after it, a key that is no letter or digit, a
// click, or the keyboard quiet for kQuietMs. An Enter that ends a burst of at least
// kShortestCode letters and digits is a scan: the Enter goes nowhere and the burst reaches no
// field. When the computer was so slow that held keys were handed on before the rest of their
// burst arrived, the scan takes them back out of the field they went into. A run of letters
// and digits typed one after another and ended by Enter whose end is a code the shop knows
// (setKnownCode), at least kShortestTypedCode long, is a scan however far apart its keys came:
// a scanner stalled mid-burst, or a code typed by hand.
//
// A scan made while a question is open (any modal dialog) is kept, and reported once no
// question is open, in the order scanned.
class ScanListener final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kBurstGapMs = 30;
    static constexpr qsizetype kShortestCode = 4;
    static constexpr qsizetype kShortestTypedCode = 8;
    static constexpr int kQuietMs = 40;

    using KnownCode = std::function<bool(const QString&)>;

    explicit ScanListener(QWidget* scope);
    ~ScanListener() override;

    void setKnownCode(KnownCode known) { _known = std::move(known); }
    // Whether typed keys are being held back, waiting to be told from a scan.
    bool holding() const { return _heldFrom < _run.size(); }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void scanned(const QString& code);

private:
    struct TypedKey {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        quint32 nativeScanCode;
        quint32 nativeVirtualKey;
        quint32 nativeModifiers;
        qint64 stamp;
    };

    bool inScope(QWindow* window) const;
    qint64 stampOf(const QKeyEvent& key) const;
    bool keyPressed(QWindow* window, const QKeyEvent& key);
    // Enter: a scan, or an Enter for the widget after the keys held before it.
    bool enterPressed(QWindow* window, qint64 stamp);
    // How many of the run's last keys make the code an Enter at `stamp` ends; 0 for none.
    std::size_t codeLength(qint64 stamp) const;
    // Whether the run's keys handed on can still be taken back out of where they went.
    bool canTakeBack() const;
    void takeBack(std::size_t keys);
    // Hands the held keys (those before `end`) on to the widget that has the focus, as if
    // just typed.
    void handOn();
    void handOn(std::size_t end);
    void handOnIfQuiet(quint64 keyNumber);
    void endRun();
    void report(const QString& code);
    void deliver();

    QWidget* _scope;
    QElapsedTimer _sinceStart;  // times the keys made inside the program, which carry no stamp
    KnownCode _known;
    // The letters and digits typed one after another in one window; those from _heldFrom on
    // are held back, the others were handed on to _target.
    QPointer<QWindow> _window;
    std::vector<TypedKey> _run;
    std::size_t _heldFrom = 0;
    QPointer<QObject> _target;
    QPointer<QLineEdit> _targetEdit;
    QString _editBefore;              // the field's text before the run's first key reached it
    std::vector<QString> _textAfter;  // and after each key handed on
    quint64 _keyNumber = 0;
    qint64 _otherKeyStamp = -1'000'000;  // of the last key that was no letter or digit
    QTimer _quiet;
    bool _handingOn = false;
    std::deque<QString> _pending;
    bool _delivering = false;
};

}  // namespace velastra
