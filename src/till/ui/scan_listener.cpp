#include "scan_listener.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace velastra {
namespace {

bool isCodeCharacter(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

ScanListener::ScanListener(QWidget* scope, Clock clock)
    : QObject(scope), _scope(scope), _clock(std::move(clock)) {
    _sinceStart.start();
    _burstEnd.setSingleShot(true);
    // A little past the gap, so that a key right at the gap still joins its burst.
    _burstEnd.setInterval(static_cast<int>(kBurstGapMs) + 10);
    connect(&_burstEnd, &QTimer::timeout, this, &ScanListener::release);
    qApp->installEventFilter(this);
}

ScanListener::~ScanListener() {
    qApp->removeEventFilter(this);
}

void ScanListener::holdKeysFor(QWidget* widget) {
    _holdFor.emplace_back(widget);
}

void ScanListener::takeDigitRunsIn(QLineEdit* edit) {
    _digitRunsIn.emplace_back(edit);
}

void ScanListener::followDigitRun(QObject* watched, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const bool followed =
        edit != nullptr && std::any_of(_digitRunsIn.begin(), _digitRunsIn.end(),
                                       [edit](const QPointer<QLineEdit>& e) { return e == edit; });
    const bool digit =
        text.size() == 1 && text.front() >= QLatin1Char('0') && text.front() <= QLatin1Char('9');
    if (!followed || !digit) {
        _runTarget.clear();
        _digitRun.clear();
        return;
    }
    if (_runTarget != edit || _digitRun.isEmpty()) {
        _runTarget = edit;
        _digitRun.clear();
        _textBeforeRun = edit->text() + heldText(edit);
    }
    _digitRun += text;
}

QString ScanListener::heldText(QObject* target) const {
    QString text;
    for (const HeldKey& key : _held) {
        if (key.target == target) {
            text += key.text;
        }
    }
    return text;
}

bool ScanListener::endsDigitRunScan(QObject* watched) const {
    // The field must still hold what the run typed after what was there: a field emptied or
    // rewritten by the till meanwhile ends the run.
    return _runTarget && _runTarget == watched && _digitRun.size() >= kShortestDigitRun &&
           _runTarget->text() + heldText(watched) == _textBeforeRun + _digitRun;
}

bool ScanListener::inScope(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget != nullptr && _scope->isVisible() &&
           (widget == _scope || _scope->isAncestorOf(widget));
}

bool ScanListener::isHeldFor(QObject* watched) const {
    return std::any_of(_holdFor.begin(), _holdFor.end(),
                       [watched](const QPointer<QWidget>& w) { return w == watched; });
}

bool ScanListener::eventFilter(QObject* watched, QEvent* event) {
    if (_releasing || event->type() != QEvent::KeyPress || !inScope(watched)) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Events made inside the program carry no stamp: they are timed as they arrive.
    const qint64 now = _clock                  ? _clock()
                       : key->timestamp() != 0 ? static_cast<qint64>(key->timestamp())
                                               : _sinceStart.elapsed();
    const bool inBurst = !_burst.isEmpty() && now - _lastKeyMs <= kBurstGapMs;
    if (isEnter(key->key())) {
        if (inBurst && _burstIsCode && _burst.size() >= kShortestCode) {
            const QString code = _burst;
            _held.clear();
            // What the scanner typed into a field comes out of it again.
            if (auto* edit = qobject_cast<QLineEdit*>(_burstTarget); edit && _textBefore) {
                edit->setText(*_textBefore);
            }
            endBurst();
            followDigitRun(nullptr, QString());
            emit scanned(code);
            return true;
        }
        if (endsDigitRunScan(watched)) {
            const QString code = _digitRun;
            _held.clear();
            _burstEnd.stop();
            _runTarget->setText(_textBeforeRun);
            endBurst();
            followDigitRun(nullptr, QString());
            emit scanned(code);
            return true;
        }
        followDigitRun(nullptr, QString());
        release();
        endBurst();
        return false;
    }
    const bool typedCharacter =
        key->text().size() == 1 && key->text().front().isPrint() &&
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    followDigitRun(watched, typedCharacter ? key->text() : QString());
    if (!typedCharacter) {
        // Editing and moving keys keep their place after the characters typed before them.
        release();
        endBurst();
        return false;
    }
    if (!inBurst) {
        release();
        endBurst();
        _burstTarget = watched;
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            _textBefore = edit->text();
        }
    }
    _burst += key->text();
    _burstIsCode = _burstIsCode && isCodeCharacter(key->text().front());
    _lastKeyMs = now;
    if (!isHeldFor(watched)) {
        return false;
    }
    _held.push_back(HeldKey{watched, key->key(), key->modifiers(), key->text()});
    _burstEnd.start();
    return true;
}

void ScanListener::release() {
    _burstEnd.stop();
    std::vector<HeldKey> held;
    held.swap(_held);
    _releasing = true;
    for (const HeldKey& key : held) {
        if (key.target) {
            QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
            QCoreApplication::sendEvent(key.target, &press);
        }
    }
    _releasing = false;
}

void ScanListener::endBurst() {
    _burst.clear();
    _burstIsCode = true;
    _burstTarget.clear();
    _textBefore.reset();
}

}  // namespace velastra
