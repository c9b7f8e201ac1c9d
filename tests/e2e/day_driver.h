#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class QComboBox;
class QDialog;
class QLineEdit;
class QWidget;

namespace velastra::ui {
class MainWindow;
class Screen;
}  // namespace velastra::ui

namespace velastra::test {

class TestApp;

// The clock of the day: it starts at `start` and moves on one millisecond at each reading,
// so that records made one after another never share a moment and keep their order.
class SteppingClock {
public:
    explicit SteppingClock(const QDateTime& start);
    ~SteppingClock();
    SteppingClock(const SteppingClock&) = delete;
    SteppingClock& operator=(const SteppingClock&) = delete;

    QDate today() const { return _next.date(); }

private:
    QDateTime _next;
};

// What a person does with the keyboard and the mouse, and what they read on the window.

// The newest message handed to the window's message bar, shown or waiting its turn.
QString lastMessage(const ui::MainWindow& window);
// Clicks the home screen's card `title`; the module opens on top of the home screen.
void openCard(TestApp& app, const QString& title);
// The title bar's back control of the screen on show.
void goBack(TestApp& app);
// Types `text` key by key; a letter outside ASCII arrives as a key event carrying it, as a
// keyboard with that letter sends it.
void typeText(QWidget* target, const QString& text);
// Types `text` into the field labelled `label` inside `root`.
void fill(QWidget* root, const QString& label, const QString& text);
// Walks the drop-down with the arrow keys until it shows `text`.
void chooseWithKeys(QComboBox* box, const QString& text);
// Selects everything in the field and types `text` over it.
void retype(QLineEdit* field, const QString& text);
// Puts `text` on the clipboard and pastes it into `editor` with the paste shortcut.
void paste(QWidget* editor, const QString& text);
// In the date picker dialog: moves the calendar `months` pages ahead with Page Down and takes
// the day with Enter.
void pickMonthsAhead(QDialog* picker, int months);
// The texts of the labels named `objectName` inside `root`, in widget order.
QStringList labelTexts(const QWidget* root, const QString& objectName);

}  // namespace velastra::test
