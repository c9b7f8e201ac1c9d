/*
 * Plays a person's part in the end-to-end tests: finds widgets in the application's window, sends
 * them key and mouse events through Qt Test, and reads back what is shown. The gestures build on
 * one another, with typeText at the bottom of fill and retype. Several helpers log a warning and
 * return when their target cannot be found, so the check that follows in the test is what fails.
 * SteppingClock replaces the program's clock source for as long as it lives.
 */
#include "day_driver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "common/clock.h"
#include "shell/module_card.h"
#include "support/test_app.h"
#include "ui/main_window.h"
#include "ui/message_bar.h"
#include "ui/title_bar.h"

namespace velastra::test {

SteppingClock::SteppingClock(const QDateTime& start) : _next(start) {
    // The source captures this, so the object must stay at one address while installed. It returns
    // the old value before stepping: starting at 08:00:00.000, the readings end in .000, .001,
    // .002.
    clock::setSource([this] {
        const QDateTime now = _next;
        _next = _next.addMSecs(1);
        return now;
    });
}

SteppingClock::~SteppingClock() {
    clock::setSource({});
}

QString lastMessage(const ui::MainWindow& window) {
    const ui::MessageBar* bar = window.messageBar();
    // The message on show is older than the ones waiting, so the last in the queue wins when there
    // is one.
    return bar->waiting().isEmpty() ? bar->current() : bar->waiting().last();
}

void openCard(TestApp& app, const QString& title) {
    for (ModuleCard* card : app.visibleScreen()->findChildren<ModuleCard*>()) {
        if (card->title() == title) {
            QTest::mouseClick(card, Qt::LeftButton);
            return;
        }
    }
    qWarning("no card %s", qPrintable(title));
}

void goBack(TestApp& app) {
    ui::TitleBar* bar = app.visibleScreen()->titleBar();
    if (bar == nullptr || !bar->backButton()->isVisibleTo(bar)) {
        qWarning("no back control");
        return;
    }
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
}

void typeText(QWidget* target, const QString& text) {
    if (target == nullptr) {
        return;
    }
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(target, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

void fill(QWidget* root, const QString& label, const QString& text) {
    typeText(field(root, label), text);
}

void chooseWithKeys(QComboBox* box, const QString& text) {
    const int target = box->findText(text);
    if (target < 0) {
        qWarning("no entry %s", qPrintable(text));
        return;
    }
    box->setFocus();
    // Nothing chosen yet counts as above the first entry.
    for (int step = 0; step <= box->count() && box->currentIndex() != target; ++step) {
        // From -1 to entry 2 this presses Down three times. The bound of count() + 1 presses ends
        // the walk even when a key does not move the choice.
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }
}

void retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    QTest::keySequence(field, QKeySequence::SelectAll);
    typeText(field, text);
}

void paste(QWidget* editor, const QString& text) {
    QApplication::clipboard()->setText(text);
    editor->setFocus();
    QTest::keySequence(editor, QKeySequence::Paste);
}

void pickMonthsAhead(QDialog* picker, int months) {
    auto* calendar = picker->findChild<QCalendarWidget*>();
    // Page Down and Enter go to the calendar's inner view, found by the object name Qt gives it.
    auto* days = calendar != nullptr
                     ? calendar->findChild<QAbstractItemView*>("qt_calendar_calendarview")
                     : nullptr;
    if (days == nullptr) {
        qWarning("no calendar in the picker");
        return;
    }
    for (int i = 0; i < months; ++i) {
        QTest::keyClick(days, Qt::Key_PageDown);
    }
    QTest::keyClick(days, Qt::Key_Return);
}

QStringList labelTexts(const QWidget* root, const QString& objectName) {
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>(objectName)) {
        if (label->isVisibleTo(root)) {
            texts << label->text();
        }
    }
    return texts;
}

}  // namespace velastra::test
