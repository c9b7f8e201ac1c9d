#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QWidget;

namespace velastra {

// Tells a barcode scanner from a person at the keyboard, by timing. A USB scanner types its
// code and Enter within a few milliseconds; a person's keys come further apart. Within
// `scope`, an Enter that ends a burst of at least kShortestCode letters or digits, each
// within kBurstGapMs of the one before, is a scan: the Enter goes nowhere, and the burst's
// characters are taken back out of the field they were typed into. Keys typed into a widget
// given to holdKeysFor() are held back while the burst lasts, so that a scan never shows in
// it even for a moment; they reach it, in order, as soon as the burst ends without a scan.
// In a line edit given to takeDigitRunsIn(), a run of at least kShortestDigitRun digits
// typed one after another and ended by Enter is a scan too, however far apart its keys came
// (a scanner's keys wait in the queue while the till is busy): the field gets back the text
// it had before the run. Digits typed into the field just before the code, with nothing
// between, are taken as part of it.
class ScanListener final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kBurstGapMs = 30;
    static constexpr qsizetype kShortestCode = 4;
    static constexpr qsizetype kShortestDigitRun = 8;

    // Milliseconds on a clock that never goes back, for tests. Without one, the time each key
    // was pressed is taken from the window system's own stamp on the key, so that keys that
    // waited in the queue while the till was busy still count as the burst they were.
    using Clock = std::function<qint64()>;

    explicit ScanListener(QWidget* scope, Clock clock = {});
    ~ScanListener() override;

    void holdKeysFor(QWidget* widget);
    void takeDigitRunsIn(QLineEdit* edit);
    // Whether typed keys are being held back, waiting for the burst to end.
    bool holding() const { return !_held.empty(); }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void scanned(const QString& code);

private:
    struct HeldKey {
        QPointer<QObject> target;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };

    bool inScope(QObject* watched) const;
    bool isHeldFor(QObject* watched) const;
    // Hands the held keys on to their widgets, as if they had just been typed.
    void release();
    void endBurst();
    // Follows the digits typed into a field of takeDigitRunsIn(); true when the key ends a
    // run that is a scan.
    void followDigitRun(QObject* watched, const QString& text);
    bool endsDigitRunScan(QObject* watched) const;
    QString heldText(QObject* target) const;

    QWidget* _scope;
    Clock _clock;
    std::vector<QPointer<QWidget>> _holdFor;
    std::vector<HeldKey> _held;
    QString _burst;  // the characters of the burst going on
    bool _burstIsCode = true;
    QPointer<QObject> _burstTarget;
    std::optional<QString> _textBefore;  // of the line edit the burst was typed into
    qint64 _lastKeyMs = 0;
    std::vector<QPointer<QLineEdit>> _digitRunsIn;
    QPointer<QLineEdit> _runTarget;
    QString _digitRun;
    QString _textBeforeRun;
    QElapsedTimer _sinceStart;
    QTimer _burstEnd;
    bool _releasing = false;
};

}  // namespace velastra
