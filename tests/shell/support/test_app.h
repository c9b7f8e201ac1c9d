#pragma once

#include <QDialog>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

#include "common/shop.h"
#include "shell/modules.h"
#include "store/file_system.h"
#include "store/value.h"
#include "switchable_file_system.h"
#include "ui/main_window.h"
#include "ui/screen.h"

class QAbstractButton;
class QLineEdit;

namespace velastra::test {

// Registers the icon font and the theme once, as start-up does.
void prepareApplication();

// A shop in a data directory of its own with the six boxes opened by the real start-up steps,
// and the application's window once started.
class TestApp {
public:
    // `prepare` fills the data directory before the boxes are opened: a seeded shop, say.
    explicit TestApp(const std::function<void(const QString& directory)>& prepare = {});
    ~TestApp();
    TestApp(const TestApp&) = delete;
    TestApp& operator=(const TestApp&) = delete;

    const QString& directory() const { return _directory; }
    Shop& shop() const { return *_shop; }

    // Builds the window with the root decision and shows it; the home screen hands
    // `services` to the modules it opens.
    ui::MainWindow& start(const ModuleServices& services = {});
    ui::MainWindow& window() const { return *_window; }
    void closeWindow();
    // Closes every box and opens them again from the same directory, as a new run would.
    void restartStore();
    // As restartStore, with every file operation going through `fileSystem` from now on, so
    // that a test can make writes fail as on a full or read-only disk.
    void reopenBoxesOn(std::shared_ptr<store::FileSystem> fileSystem);

    // The screen that the user sees: the top of the stack, or what the root shows.
    ui::Screen* visibleScreen() const;
    template <typename T>
    T* visible() const {
        return qobject_cast<T*>(visibleScreen());
    }
    QString toast() const;

    // A user created through the accounts repository; returns its id.
    QString addUser(const QString& name, const QString& username, const QString& password,
                    const QString& role) const;
    // As a sign-in does: remembers the user, active at the till just now.
    void remember(const QString& id) const;
    std::optional<store::Record> storedUser(const QString& id) const;
    QString rememberedId() const;

private:
    QTemporaryDir _temp;
    QString _directory;
    std::shared_ptr<SwitchableFileSystem> _files;
    std::unique_ptr<Shop> _shop;
    std::unique_ptr<ui::MainWindow> _window;
};

// The line edit labelled `label` inside `root`; fails the test when there is none.
QLineEdit* field(QWidget* root, const QString& label);
// The visible button reading `text` (or with that tooltip) inside `root`.
QAbstractButton* button(QWidget* root, const QString& textOrTooltip);
void typeInto(QWidget* root, const QString& label, const QString& text);
void click(QAbstractButton* button);

// Answers the next modal dialog the way a person would: `answer` gets the dialog as soon
// as it is the active modal widget, fills it and presses one of its buttons.
void whenDialogOpens(std::function<void(QDialog*)> answer);

}  // namespace velastra::test
