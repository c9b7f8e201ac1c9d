/*
 * Runs the real application inside a test and drives it as a user would. TestApp opens the boxes
 * in its constructor, start() adds the window, and visibleScreen() and toast() need that window to
 * exist. The free functions find widgets by their visible or accessible text and send them Qt
 * events. A search that fails warns and returns null, which typeInto and click ignore.
 */
#include "test_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "accounts/auth.h"
#include "accounts/lock_settings.h"
#include "common/box_names.h"
#include "common/clock.h"
#include "common/record_access.h"
#include "shell/auth_gate.h"
#include "shell/startup.h"
#include "store/settings_keys.h"
#include "ui/icons.h"
#include "ui/message_bar.h"
#include "ui/screen_stack.h"
#include "ui/theme.h"

namespace velastra::test {

// The static initialiser runs on the first call only, so each TestApp can call this. It needs the
// application object to exist already.
void prepareApplication() {
    static const bool done = [] {
        ui::registerIconFont();
        ui::applyTheme(*qApp);
        return true;
    }();
    (void)done;
}

TestApp::TestApp(const std::function<void(const QString& directory)>& prepare) {
    if (!_temp.isValid()) {
        qFatal("no temporary directory");
    }
    _directory = _temp.path() + QStringLiteral("/Velastra");
    if (prepare) {
        prepare(_directory);
    }
    prepareApplication();
    // The shop gets the switchable wrapper from the beginning, so reopenBoxesOn can later change
    // the disk without building a new Shop.
    _files = std::make_shared<SwitchableFileSystem>(store::FileSystem::native());
    _shop = std::make_unique<Shop>(_directory, _files);
    openStore(*_shop);
}

// The window was built on *_shop, so it goes first. The temporary directory is removed after both,
// when the members are destroyed.
TestApp::~TestApp() {
    _window.reset();
    _shop.reset();
}

ui::MainWindow& TestApp::start(const ModuleServices& services) {
    _window = makeMainWindow(*_shop, services);
    _window->show();
    if (!QTest::qWaitForWindowExposed(_window.get())) {
        qWarning("the window was not exposed");
    }
    return *_window;
}

void TestApp::closeWindow() {
    _window.reset();
}

void TestApp::restartStore() {
    _shop->store().closeAll();
    openStore(*_shop);
}

// The order matters: the boxes close on the old file system, and only files opened after the
// switch belong to the new one. The boxes are opened directly, without the recovery in openStore.
void TestApp::reopenBoxesOn(std::shared_ptr<store::FileSystem> fileSystem) {
    _shop->store().closeAll();
    _files->switchTo(std::move(fileSystem));
    for (const char* name : boxes::kStartupOrder) {
        _shop->store().open(name);
    }
}

ui::Screen* TestApp::visibleScreen() const {
    ui::Screen* top = _window->stack()->top();
    // The gate is a root that shows another screen inside itself, so the stack alone would report
    // the gate.
    if (auto* gate = qobject_cast<AuthGate*>(top)) {
        return gate->shown();
    }
    return top;
}

QString TestApp::toast() const {
    return _window->messageBar()->current();
}

QString TestApp::addUser(const QString& name, const QString& username, const QString& password,
                         const QString& role) const {
    return Auth::createUser(*_shop, name, password, role, username);
}

void TestApp::remember(const QString& id) const {
    Auth::setCurrentUser(*_shop, id);
    writeLastActivity(*_shop, clock::now());
}

std::optional<store::Record> TestApp::storedUser(const QString& id) const {
    return asRecord(Auth::usersBox(*_shop)->read(ss(id)));
}

QString TestApp::rememberedId() const {
    const auto id = _shop->box(settings::kBox)->read(settings::kCurrentUserId);
    // A missing id and a value that is not text both come back as an empty string.
    return id && id->isText() ? qs(id->text()) : QString();
}

QLineEdit* field(QWidget* root, const QString& label) {
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        if (edit->accessibleName() == label) {
            return edit;
        }
    }
    qWarning("no field labelled %s", qPrintable(label));
    return nullptr;
}

QAbstractButton* button(QWidget* root, const QString& textOrTooltip) {
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        // Visibility is judged relative to `root`, so a button on a hidden page is skipped even if
        // its text matches.
        if ((b->text() == textOrTooltip || b->toolTip() == textOrTooltip) && b->isVisibleTo(root)) {
            return b;
        }
    }
    qWarning("no button %s", qPrintable(textOrTooltip));
    return nullptr;
}

void typeInto(QWidget* root, const QString& label, const QString& text) {
    QLineEdit* edit = field(root, label);
    if (edit != nullptr) {
        QTest::keyClicks(edit, text);
    }
}

void click(QAbstractButton* target) {
    if (target != nullptr) {
        QTest::mouseClick(target, Qt::LeftButton);
    }
}

void whenDialogOpens(std::function<void(QDialog*)> answer) {
    // Polls, because the dialog opens only once the click that asks for it is handled.
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    // Shared because the lambda's call operator is const and could not change a plain int captured
    // by value. With a tick every 10 ms, giving up after 500 tries means about five seconds.
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, tries, answer = std::move(answer)] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Stopped before answering, since an event loop started by the answer could otherwise
            // fire the timer again for the same dialog. deleteLater is used because the timer is
            // still emitting its signal.
            poll->stop();
            poll->deleteLater();
            answer(dialog);
        } else if (++*tries > 500) {
            poll->stop();
            poll->deleteLater();
            qWarning("no dialog opened");
        }
    });
    poll->start();
}

}  // namespace velastra::test
