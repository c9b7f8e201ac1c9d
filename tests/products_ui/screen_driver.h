#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <memory>

#include "common/clock.h"
#include "shell/module_card.h"
#include "shell/pharma_home.h"
#include "support/test_app.h"
#include "ui/screen_stack.h"

namespace velastra::test {

// A day on which the tests of these screens run, so that expiry colours and movement times
// are known.
inline QDateTime testMorning() {
    return QDateTime(QDate(2025, 7, 4), QTime(9, 30));
}

// The clock the screens and repositories read, standing still until a test moves it.
class FixedClock {
public:
    FixedClock() {
        clock::setSource([this] { return now; });
    }
    ~FixedClock() { clock::setSource({}); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    QDateTime now = testMorning();
};

// Signs a new user with `role` in, starts the window and opens the module card `title`.
// Returns the user's id.
inline QString openFromHome(TestApp& app, const QString& role, const QString& cardTitle,
                            const ModuleServices& services = {}) {
    const QString id = app.addUser("Ana Admin", "ana", "senha-forte", role);
    app.remember(id);
    app.start(services);
    auto* home = app.visible<PharmaHome>();
    if (home == nullptr) {
        qWarning("home is not shown");
        return id;
    }
    for (ModuleCard* card : home->findChildren<ModuleCard*>()) {
        if (card->title() == cardTitle) {
            QTest::mouseClick(card, Qt::LeftButton);
        }
    }
    return id;
}

// Opens the menu of `button` with the mouse and chooses the entry `text`, as a person would.
inline void chooseFromMenu(QAbstractButton* button, const QString& text) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        qWarning("no menu entry %s", qPrintable(text));
        menu->close();
    });
    poll->start();
    QTest::mouseClick(button, Qt::LeftButton);
}

// Waits until the list has laid its rows out, so that their places are known.
inline bool rowsLaidOut(QListView* list) {
    return list->model()->rowCount() == 0 ||
           !list->visualRect(list->model()->index(0, 0)).isEmpty();
}

}  // namespace velastra::test
