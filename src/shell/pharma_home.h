#pragma once

#include <functional>
#include <optional>

#include "modules.h"
#include "store/value.h"
#include "ui/icons.h"
#include "ui/screen.h"

class QKeyEvent;
class QLabel;
class QToolButton;

namespace velastra {

class Shop;

class FolderService;
class ModuleCard;

// The signed-in user's home: greeting, role line and the module cards; for administrators,
// the "Administração" row under the cards (users, server, receipt printer, copies), each action
// with its name beside its icon; sign-out in the title bar. Opened, the first card has the
// focus; Tab goes through the cards, then the administrator's actions, then sign-out, and
// Enter or Space presses what has the focus.
class PharmaHome final : public ui::Screen {
    Q_OBJECT
public:
    // `services` are handed to the module screens that the cards open.
    PharmaHome(Shop& shop, ModuleServices services, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Shop& _shop;
    ModuleCard* _card(ui::Icon icon, const QString& title, std::function<void()> action);
    void _render();
    QString _role() const;
    void _openUsers();
    void _logout();
    // The folder chooser handed in, or the platform's when none was.
    FolderService& _folders();
    void _copyToFolder();
    void _restoreCopy();
    void _chooseRollPrinter();

    ModuleServices _services;
    std::optional<store::Record> _user;
    QWidget* _admin;
    QToolButton* _users;
    QToolButton* _backup;
    QToolButton* _restore;
    QToolButton* _server;
    QToolButton* _printer;
    QToolButton* _signOut;
    QLabel* _greeting;
    QLabel* _roleLine;
};

}  // namespace velastra
