#include "scan_listener.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "ui/main_window.h"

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

constexpr Qt::KeyboardModifiers kCommandModifiers =
    Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Shift and the like: pressed on their own around a capital letter, by a scanner too; they
// neither join a burst nor end it.
bool isModifierOnly(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

// A letter or digit typed as such: neither held down nor with a command key.
bool isCodeKey(const QKeyEvent& key) {
    return !key.isAutoRepeat() && key.text().size() == 1 && isCodeCharacter(key.text().front()) &&
           (key.modifiers() & kCommandModifiers) == 0;
}

QWindow* windowOf(QObject* object) {
    if (auto* window = qobject_cast<QWindow*>(object)) {
        return window;
    }
    auto* widget = qobject_cast<QWidget*>(object);
    return widget != nullptr ? widget->window()->windowHandle() : nullptr;
}

// Whether `gap` ms between two stamps keeps them in one burst. A stamp going back (the window
// system's clock wrapping, or keys stamped by two clocks) parts them.
bool withinBurst(qint64 gap) {
    return gap >= 0 && gap <= ScanListener::kBurstGapMs;
}

}  // namespace

ScanListener::ScanListener(QWidget* scope) : QObject(scope), _scope(scope) {
    _sinceStart.start();
    _quiet.setSingleShot(true);
    _quiet.setInterval(kQuietMs);
    connect(&_quiet, &QTimer::timeout, this, [this] {
        // The timer may fire while keys that came before it still wait in the window system's
        // queue, which is read after the timers: look again once they have been delivered.
        const quint64 keyNumber = _keyNumber;
        QMetaObject::invokeMethod(
            this, [this, keyNumber] { handOnIfQuiet(keyNumber); }, Qt::QueuedConnection);
    });
    qApp->installEventFilter(this);
}

ScanListener::~ScanListener() {
    qApp->removeEventFilter(this);
}

bool ScanListener::inScope(QWindow* window) const {
    const auto* main = qobject_cast<const ui::MainWindow*>(_scope->window());
    if (!_scope->isVisible() || (main != nullptr && main->cover() != nullptr)) {
        return false;  // the till is gone, or a cover such as the lock lies over it
    }
    if (window == _scope->window()->windowHandle()) {
        return true;
    }
    // A dialog or drop-down of the till: a window whose owner lies within it.
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto owner = std::find_if(windows.cbegin(), windows.cend(), [window](QWidget* widget) {
        return widget->windowHandle() == window;
    });
    if (owner == windows.cend()) {
        return false;
    }
    for (QWidget* widget = (*owner)->parentWidget(); widget != nullptr;
         widget = widget->parentWidget()) {
        if (widget == _scope) {
            return true;
        }
    }
    return false;
}

qint64 ScanListener::stampOf(const QKeyEvent& key) const {
    if (key.timestamp() != 0) {
        return static_cast<qint64>(key.timestamp());
    }
    return _sinceStart.elapsed();
}

bool ScanListener::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            // Keys reach the window first and once; from there the window hands them to the
            // widget that has the focus, or to none.
            auto* window = qobject_cast<QWindow*>(watched);
            if (_handingOn || window == nullptr || !inScope(window)) {
                return false;
            }
            return keyPressed(window, *static_cast<QKeyEvent*>(event));
        }
        case QEvent::ShortcutOverride: {
            // A key with a shortcut (F12, Esc) acts before it reaches the window: what was
            // typed before it lands first, so that F12 never finishes on half an amount.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!_handingOn && holding() && !isEnter(key->key()) && !isCodeKey(*key) &&
                !isModifierOnly(key->key())) {
                handOn();
                endRun();
            }
            return false;
        }
        case QEvent::MouseButtonPress: {
            // What was typed before a click lands before the click moves the focus. The
            // click is seen at the window, and again at its widget.
            QWindow* window = windowOf(watched);
            if (holding() && window != nullptr && inScope(window)) {
                handOn();
                endRun();
            }
            return false;
        }
        case QEvent::Hide:
            if (watched == _scope) {
                // The till is closed or covered by another screen: what it held is for it
                // alone, and its window may be going.
                endRun();
                _pending.clear();
            } else if (!_pending.empty() && watched->isWidgetType() &&
                       static_cast<QWidget*>(watched)->isWindow()) {
                // A question may have closed: its caller finishes first, then the scans kept.
                QMetaObject::invokeMethod(this, &ScanListener::deliver, Qt::QueuedConnection);
            }
            return false;
        default:
            return false;
    }
}

bool ScanListener::keyPressed(QWindow* window, const QKeyEvent& key) {
    if (isModifierOnly(key.key())) {
        return false;
    }
    ++_keyNumber;
    const qint64 stamp = stampOf(key);
    if (isEnter(key.key()) && (key.modifiers() & kCommandModifiers) == 0) {
        return enterPressed(window, stamp);
    }
    if (!isCodeKey(key)) {
        // Editing and moving keys keep their place after the characters typed before them.
        handOn();
        endRun();
        _otherKeyStamp = stamp;
        return false;
    }
    if (window != _window) {
        handOn();
        endRun();
        _window = window;
    }
    if (!_run.empty() && !withinBurst(stamp - _run.back().stamp)) {
        // What is held came too long before this key to be a scanner's: a person typed it.
        handOn();
    }
    _run.push_back(TypedKey{key.key(), key.modifiers(), key.text(), key.nativeScanCode(),
                            key.nativeVirtualKey(), key.nativeModifiers(), stamp});
    _quiet.start();
    return true;
}

bool ScanListener::enterPressed(QWindow* window, qint64 stamp) {
    if (window == _window && !_run.empty()) {
        if (const std::size_t length = codeLength(stamp); length > 0) {
            const std::size_t codeStart = _run.size() - length;
            QString code;
            for (std::size_t i = codeStart; i < _run.size(); ++i) {
                code += _run[i].text;
            }
            // Keys typed before the code, and held with it, still reach their field.
            handOn(codeStart);
            takeBack(length);
            endRun();
            report(code);
            return true;
        }
    }
    handOn();
    endRun();
    return false;
}

std::size_t ScanListener::codeLength(qint64 stamp) const {
    const std::size_t size = _run.size();
    // The burst the Enter ends: the last keys, each within the gap of the next.
    std::size_t burst = 0;
    if (withinBurst(stamp - _run.back().stamp)) {
        burst = 1;
        while (burst < size &&
               withinBurst(_run[size - burst].stamp - _run[size - burst - 1].stamp)) {
            ++burst;
        }
    }
    if (burst == size && withinBurst(_run.front().stamp - _otherKeyStamp)) {
        burst = 0;  // the burst began with a key that is no part of a code ("1234.5678")
    }
    const std::size_t takeable = canTakeBack() ? size : size - _heldFrom;
    burst = std::min(burst, takeable);
    if (_known) {
        // A known code longer than the burst: a scanner that stalled mid-code, or a code
        // typed by hand.
        const std::size_t shortest =
            std::max(burst + 1, static_cast<std::size_t>(kShortestTypedCode));
        for (std::size_t length = takeable; length >= shortest; --length) {
            QString code;
            for (std::size_t i = size - length; i < size; ++i) {
                code += _run[i].text;
            }
            if (_known(code)) {
                return length;
            }
        }
    }
    return burst >= static_cast<std::size_t>(kShortestCode) ? burst : 0;
}

bool ScanListener::canTakeBack() const {
    if (_heldFrom == 0 || _target.isNull()) {
        return true;  // nothing handed on, or the widget it went to is gone with it
    }
    if (_targetEdit) {
        // Only while the field still shows just what the keys made of it.
        return !_textAfter.empty() && _targetEdit->text() == _textAfter.back();
    }
    // Keys typed into other text widgets cannot be told apart from their text.
    return !_target->inherits("QAbstractSpinBox") && !_target->inherits("QTextEdit") &&
           !_target->inherits("QPlainTextEdit");
}

void ScanListener::takeBack(std::size_t keys) {
    const std::size_t codeStart = _run.size() - keys;
    if (codeStart >= _heldFrom || !_targetEdit) {
        return;
    }
    _targetEdit->setText(codeStart == 0 ? _editBefore : _textAfter[codeStart - 1]);
}

void ScanListener::handOn() {
    handOn(_run.size());
}

void ScanListener::handOn(std::size_t end) {
    _quiet.stop();
    if (_heldFrom >= end) {
        return;
    }
    if (!_window) {
        // The window they were typed in is gone, and its fields with it.
        _run.erase(_run.begin() + static_cast<std::ptrdiff_t>(_heldFrom),
                   _run.begin() + static_cast<std::ptrdiff_t>(end));
        return;
    }
    QObject* focus = _window->focusObject();
    if (_heldFrom == 0 || focus != _target) {
        // The keys go somewhere new: the run starts again with them.
        _run.erase(_run.begin(), _run.begin() + static_cast<std::ptrdiff_t>(_heldFrom));
        end -= _heldFrom;
        _heldFrom = 0;
        _textAfter.clear();
        _target = focus;
        _targetEdit = qobject_cast<QLineEdit*>(focus);
        _editBefore = _targetEdit ? _targetEdit->text() : QString();
    }
    const QPointer<QWindow> window = _window;
    _handingOn = true;
    for (std::size_t i = _heldFrom; i < end && window; ++i) {
        const TypedKey& key = _run[i];
        QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.nativeScanCode,
                        key.nativeVirtualKey, key.nativeModifiers, key.text);
        press.setTimestamp(static_cast<quint64>(key.stamp));
        QCoreApplication::sendEvent(window, &press);
        _textAfter.push_back(_targetEdit ? _targetEdit->text() : QString());
    }
    _handingOn = false;
    _heldFrom = end;
    if (_heldFrom < _run.size()) {
        _quiet.start();
    }
}

void ScanListener::handOnIfQuiet(quint64 keyNumber) {
    if (keyNumber == _keyNumber) {
        // The run goes on: a scanner that stalled may still finish its code.
        handOn();
    }
}

void ScanListener::endRun() {
    _quiet.stop();
    _run.clear();
    _heldFrom = 0;
    _textAfter.clear();
    _target.clear();
    _targetEdit.clear();
    _editBefore.clear();
}

void ScanListener::report(const QString& code) {
    _pending.push_back(code);
    deliver();
}

void ScanListener::deliver() {
    if (_delivering) {
        return;  // the scans kept are being reported already, further up this call
    }
    _delivering = true;
    // A scan may open a question of its own: the rest wait until it is answered.
    while (!_pending.empty() && QApplication::activeModalWidget() == nullptr &&
           _scope->isVisible()) {
        const QString code = _pending.front();
        _pending.pop_front();
        emit scanned(code);
    }
    _delivering = false;
}

}  // namespace velastra
