/*
 * Moves through the main window as a person would and turns what it shows into numbered PNG files.
 * The gestures look up the current screen afresh through screen(), since a click may replace it,
 * and then settle so that the event loop can draw the result. Saved paths go to stdout and
 * failures to stderr, and a failure does not stop the run.
 */
#include "showcase.h"

#include <QLineEdit>

#include <QAbstractButton>
#include <QDialog>
#include <QPixmap>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include <cstdio>

#include "accounts/ui/login_screen.h"
#include "shell/auth_gate.h"
#include "shell/module_card.h"
#include "shell/pharma_home.h"
#include "support/test_app.h"
#include "ui/message_bar.h"
#include "ui/screen_stack.h"
#include "ui/title_bar.h"

namespace velastra::showcase {

namespace {

// Every seeded user has this password.
const QString kPassword = QStringLiteral("velastra");

}  // namespace

ui::Screen* Showcase::screen() const {
    ui::Screen* top = _window.stack()->top();
    // The gate at the root only hosts the sign-in or home screen; without this step
    // visible<LoginScreen>() and visible<PharmaHome>() would find neither.
    if (auto* gate = qobject_cast<AuthGate*>(top)) {
        return gate->shown();
    }
    return top;
}

QString Showcase::nextName(const QString& name) {
    // Counts first and pads to two digits: the first picture is "01-sign-in". A picture that fails
    // to save still uses up its number.
    return QStringLiteral("%1-%2").arg(++_taken, 2, 10, QLatin1Char('0')).arg(name);
}

void Showcase::settle(int ms) {
    QTest::qWait(ms);
}

void Showcase::save(const QString& name, QWidget* widget) {
    settle();
    const QString path = _out.filePath(nextName(name) + QStringLiteral(".png"));
    QWidget* shown = widget != nullptr ? widget : &_window;
    if (!shown->grab().save(path)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        return;
    }
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
}

void Showcase::saveDialog(const QString& name, const std::function<void()>& open,
                          const std::function<void(QDialog*)>& fill) {
    // Set before open() runs, as a modal dialog holds that call until reject() below closes it.
    // The name and `fill` are copied into the handler.
    test::whenDialogOpens([this, name, fill](QDialog* dialog) {
        if (!QTest::qWaitForWindowExposed(dialog)) {
            std::fprintf(stderr, "the dialog for %s was not exposed\n", qPrintable(name));
        }
        if (fill) {
            fill(dialog);
        }
        save(name, dialog);
        dialog->reject();
    });
    open();
    settle();
}

void Showcase::savePdfPages(const QString& name, const QString& file) {
    // pdftoppm itself adds the page number and ".png" to this prefix, so all the pages share one
    // picture number.
    const QString prefix = _out.filePath(nextName(name));
    const int status = QProcess::execute(QStringLiteral("pdftoppm"),
                                         {QStringLiteral("-r"), QStringLiteral("60"),
                                          QStringLiteral("-png"), _out.filePath(file), prefix});
    if (status != 0) {
        std::fprintf(stderr, "pdftoppm failed on %s (status %d)\n", qPrintable(file), status);
        return;
    }
    std::printf("%s-*.png\n", qPrintable(prefix));
    std::fflush(stdout);
}

void Showcase::signInAs(const QString& username) {
    // The last user's messages are not for the next one's pictures.
    const ui::MessageBar* bar = _window.messageBar();
    (void)QTest::qWaitFor([bar] { return bar->current().isEmpty() && bar->waiting().isEmpty(); },
                          4 * ui::MessageBar::kDisplayMs);
    // The sign-out button is on the home screen, so any screen above it has to be left first.
    backToStart();
    if (auto* home = visible<PharmaHome>()) {
        test::click(test::button(home, QStringLiteral("Terminar sessão")));
        settle();
    }
    auto* login = visible<LoginScreen>();
    if (username.isEmpty() || login == nullptr) {
        return;
    }
    // The sign-in may come with the last user's name filled in.
    if (QLineEdit* name = test::field(login, QStringLiteral("Username"))) {
        name->clear();
    }
    test::typeInto(login, QStringLiteral("Username"), username);
    test::typeInto(login, QStringLiteral("Senha"), kPassword);
    test::click(test::button(login, QStringLiteral("Entrar")));
    settle();
    // Reaching the home screen is the only sign of success checked here.
    if (visible<PharmaHome>() == nullptr) {
        std::fprintf(stderr, "%s could not sign in\n", qPrintable(username));
    }
}

void Showcase::openCard(const QString& title) {
    for (ModuleCard* card : screen()->findChildren<ModuleCard*>()) {
        if (card->title() == title) {
            QTest::mouseClick(card, Qt::LeftButton);
            settle();
            return;
        }
    }
    std::fprintf(stderr, "no card %s\n", qPrintable(title));
}

void Showcase::backToStart() {
    while (_window.stack()->depth() > 1) {
        ui::TitleBar* bar = screen()->titleBar();
        // Without a back button to press the depth would never fall, and the loop would not end.
        if (bar == nullptr || !bar->backButton()->isVisibleTo(bar)) {
            return;
        }
        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        // Lets the screen be taken off the stack before the depth is read again.
        settle(50);
    }
}

}  // namespace velastra::showcase
