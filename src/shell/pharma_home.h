#pragma once

#include <functional>
#include <optional>

#include "modules.h"
#include "store/value.h"
#include "ui/icons.h"
#include "ui/screen.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace velastra {

class Shop;

class FolderService;
class ModuleCard;

// The signed-in user's home: greeting, role line and the module cards; the way into user
// management for administrators, and sign-out.
class PharmaHome final : public ui::Screen {
    Q_OBJECT
public:
    // `services` are handed to the module screens that the cards open.
    PharmaHome(Shop& shop, ModuleServices services, QWidget* parent = nullptr);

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
    QPushButton* _users;
    QToolButton* _backup;
    QToolButton* _restore;
    QToolButton* _server;
    QToolButton* _printer;
    QToolButton* _signOut;
    QLabel* _greeting;
    QLabel* _roleLine;
};

}  // namespace velastra
