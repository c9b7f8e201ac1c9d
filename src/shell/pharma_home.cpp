/*
 * Builds the start page of the signed-in user and leads from it to the module screens, the
 * administrator's tools and sign-out. The constructor reads the user into _user, lays out the
 * page, chains the tab order, connects the buttons and ends in _render(), which shows or hides
 * what depends on that record. Cards, user management and the server button push a screen onto the
 * stack; sign-out and a completed restore replace the whole stack with the sign-in screen.
 */
#include "pharma_home.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <iostream>
#include <tuple>
#include <utility>
#include <vector>

#include "accounts/auth.h"
#include "accounts/ui/user_management_screen.h"
#include "backup/daily_copy.h"
#include "backup_actions.h"
#include "common/labels.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "documents/roll_printing.h"
#include "documents/ui/roll_printer_dialog.h"
#include "folder_service.h"
#include "module_card.h"
#include "modules.h"
#include "routes.h"
#include "sync/sync_controller.h"
#include "sync/ui/server_screen.h"
#include "sync/ui/server_status_line.h"
#include "ui/centered_column.h"
#include "ui/flow_layout.h"
#include "ui/named_action.h"
#include "ui/screen_stack.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

namespace velastra {

// The shop is kept by reference and must outlive the screen. _user is read through _shop, so _shop
// has to stay declared before it in the class: members are initialised in declaration order. The
// argument `services` is moved from, so the body uses _services only.
PharmaHome::PharmaHome(Shop& shop, ModuleServices services, QWidget* parent)
    : ui::Screen(QStringLiteral("Velastra — Início"), parent),
      _shop(shop),
      _services(std::move(services)),
      _user(Auth::currentUser(_shop)),
      _admin(new QWidget),
      _users(new QToolButton),
      _backup(new QToolButton),
      _restore(new QToolButton),
      _server(new QToolButton),
      _printer(new QToolButton),
      _signOut(new QToolButton),
      _greeting(new QLabel),
      _roleLine(new QLabel) {
    // Every action shows its name beside its icon: a tooltip shows only to a mouse resting on
    // an active window, and a cloud alone does not say "Servidor".
    ui::nameAction(_signOut, ui::Icon::Logout, QStringLiteral("Terminar sessão"));
    titleBar()->addAction(_signOut);

    auto* area = new ui::CenteredColumn(1100);
    QVBoxLayout* column = area->column();
    _greeting->setObjectName(QStringLiteral("headline"));
    _roleLine->setObjectName(QStringLiteral("muted"));
    auto* divider = new QFrame;
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFrameShape(QFrame::NoFrame);
    auto* cards = new QWidget;
    auto* flow = new ui::FlowLayout(cards);
    // Gathers the focus stops as they are made: 5 cards, 5 administrator's actions, then sign-out,
    // 11 in all. Moving a push_back moves the stop.
    std::vector<QWidget*> tabOrder;
    for (const ModuleCardInfo& info : kModuleCards) {
        // The action runs long after the loop, so it captures a copy of the module. stack() is
        // looked up at the click, not while the screen is still being built.
        const Module module = info.module;
        ModuleCard* card = _card(info.icon, QString::fromUtf8(info.title), [this, module] {
            stack()->push(createModuleScreen(_shop, module, _services));
        });
        flow->addWidget(card);
        tabOrder.push_back(card);
    }

    // The administrator's tools, in the screen rather than squeezed into the title bar, so
    // that each keeps its name and the window still fits 1024 pixels.
    _admin->setObjectName(QStringLiteral("adminActions"));
    auto* adminColumn = new QVBoxLayout(_admin);
    adminColumn->setContentsMargins(0, 16, 0, 0);
    adminColumn->setSpacing(8);
    auto* adminTitle = new QLabel(QStringLiteral("Administração"));
    adminTitle->setObjectName(QStringLiteral("sectionTitle"));
    auto* actions = new QWidget;
    auto* actionFlow = new ui::FlowLayout(actions, 8);
    for (const auto& [button, icon, name] :
         {std::tuple{_users, ui::Icon::Group, "Utilizadores"},
          std::tuple{_server, ui::Icon::Cloud, "Servidor"},
          std::tuple{_printer, ui::Icon::Print, "Impressora de recibos"},
          std::tuple{_backup, ui::Icon::Backup, "Cópia de segurança"},
          std::tuple{_restore, ui::Icon::Restore, "Restaurar cópia"}}) {
        ui::nameAction(button, icon, QString::fromUtf8(name));
        button->setObjectName(QStringLiteral("homeAction"));
        actionFlow->addWidget(button);
        tabOrder.push_back(button);
    }
    adminColumn->addWidget(adminTitle);
    adminColumn->addWidget(actions);
    tabOrder.push_back(_signOut);

    column->addWidget(_greeting);
    column->addWidget(_roleLine);
    column->addWidget(new sync::ServerStatusLine(_shop.part<sync::SyncController>()));
    column->addSpacing(4);
    column->addWidget(divider);
    column->addSpacing(4);
    column->addWidget(cards);
    column->addWidget(_admin);

    auto* scroll = new QScrollArea(this);
    // The content follows the width of the viewport, so the cards can wrap instead of staying at a
    // fixed width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(area);
    body()->addWidget(scroll);

    // In reading order: the cards, the administrator's actions, then sign-out. The stack
    // focuses the screen it shows, that is the first card: Enter opens the till.
    setFocusProxy(tabOrder.front());
    // With 11 stops, i runs from 1 to 10 and links 0 to 1, 1 to 2, up to 9 to 10; the pairs must
    // be linked from first to last. setTabOrder() needs both widgets in the same window, so this
    // comes after the scroll area has gone into the body. Hidden buttons stay in the chain and Tab
    // skips them: without the administrator's row it goes from the last card to sign-out.
    for (std::size_t i = 1; i < tabOrder.size(); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
    // The page scrolls to what the focus reaches; it is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);

    connect(_users, &QToolButton::clicked, this, &PharmaHome::_openUsers);
    connect(_signOut, &QToolButton::clicked, this, &PharmaHome::_logout);
    connect(_server, &QToolButton::clicked, this, [this] {
        stack()->push(std::make_unique<ServerScreen>(_shop, _shop.part<sync::SyncController>()));
    });
    // The sync controller can end the session too, and takes the same path as the sign-out button.
    // The connection ends with this screen, so a later signal never reaches a destroyed home.
    connect(&_shop.part<sync::SyncController>(), &sync::SyncController::currentUserSignedOut, this,
            &PharmaHome::_logout);
    connect(_backup, &QToolButton::clicked, this, &PharmaHome::_copyToFolder);
    connect(_restore, &QToolButton::clicked, this, &PharmaHome::_restoreCopy);
    connect(_printer, &QToolButton::clicked, this, &PharmaHome::_chooseRollPrinter);
    // Comes last, when the labels and tools have their place in the page: setVisible(true) on a
    // widget without a parent would open it as a window of its own.
    _render();
}

void PharmaHome::keyPressEvent(QKeyEvent* event) {
    // A button outside a dialog takes Space but not Enter; here Enter presses it too, as it
    // opens a card.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // focusWidget() covers the whole application and may be null, which the cast passes on;
    // isAncestorOf() then leaves out buttons of other windows. A module card is not a
    // QAbstractButton and handles Enter itself before the key would get here.
    auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (enter && focused != nullptr && isAncestorOf(focused) && focused->isEnabled()) {
        focused->click();
        return;
    }
    ui::Screen::keyPressEvent(event);
}

ModuleCard* PharmaHome::_card(ui::Icon icon, const QString& title, std::function<void()> action) {
    return new ModuleCard(icon, title, std::move(action));
}

QString PharmaHome::_role() const {
    // Empty when nobody is signed in, so callers need not test _user first.
    return _user ? fieldText(*_user, userfield::kRole) : QString();
}

// Brings the page in line with _user. It runs again each time the user management screen closes,
// so visibility is set both ways: someone who gave up the administrator role there loses the tools
// at once.
void PharmaHome::_render() {
    _greeting->setVisible(_user.has_value());
    _roleLine->setVisible(_user.has_value());
    if (_user) {
        _greeting->setText(QStringLiteral("Olá, ") + fieldText(*_user, userfield::kName) +
                           QStringLiteral(" 👋"));
        _roleLine->setText(QStringLiteral("Perfil: ") + roleLabel(_role()) +
                           QStringLiteral("  •  Username: ") +
                           fieldText(*_user, userfield::kUsername));
    }
    const bool admin = _role() == QLatin1String(kRoleAdmin);
    _admin->setVisible(admin);
    // The print service must be there as well as the role, because _chooseRollPrinter()
    // dereferences it without a test; hiding the button keeps that method from being reached by a
    // click.
    _printer->setVisible(admin && _services.print);
}

void PharmaHome::_openUsers() {
    auto screen = std::make_unique<UserManagementScreen>(_shop);
    // What the administrator changed there may be the signed-in user: read it again.
    connect(screen.get(), &ui::Screen::closed, this, [this] {
        _user = Auth::currentUser(_shop);
        _render();
    });
    // The move leaves `screen` empty, so the connection above has to be made first.
    stack()->push(std::move(screen));
}

// Made on first use and then kept in _services, so whatever receives the services later gets the
// same chooser.
FolderService& PharmaHome::_folders() {
    if (!_services.folders) {
        _services.folders = std::make_shared<DialogFolderService>();
    }
    return *_services.folders;
}

void PharmaHome::_copyToFolder() {
    const auto folder =
        _folders().chooseFolder(QStringLiteral("Cópia de segurança"), QDir::homePath());
    if (!folder) {
        return;
    }
    // An exception must not leave a slot for Qt's event loop, so a failed copy ends here as a
    // message.
    try {
        _toast(copyToFolder(_shop, *folder, this));
    } catch (const std::exception& error) {
        _showFailure(error);
    }
}

void PharmaHome::_restoreCopy() {
    // The chooser opens where the daily copies of this shop are kept.
    const auto folder = _folders().chooseFolder(QStringLiteral("Restaurar cópia"),
                                                backup::DailyCopy::folderOf(_shop.directory()));
    if (!folder) {
        return;
    }
    // The two parts of the answer are read independently: a message is logged and shown whatever
    // `restored` says, and the stack is replaced only when it is true. With neither, the home
    // stays as it was, without a word.
    const RestoreAnswer answer = restoreWithConfirmation(_shop, this, *folder);
    if (!answer.message.isEmpty()) {
        std::cerr << "Restore refused: " << answer.message.toStdString() << '\n';
        _toast(answer.message);
    }
    if (answer.restored) {
        // _user and the open screens were read from the data before the restore, so they all go
        // and the user signs in anew. This screen is among those replaced: add nothing after this
        // that uses it.
        stack()->replaceAll(makeSignIn(_shop, _services));
    }
}

void PharmaHome::_chooseRollPrinter() {
    try {
        // False ends the method without a message. After a change the name is read back from the
        // shop, so the message tells what is really stored; an empty name means that receipts open
        // the print dialog.
        if (editRollPrinter(_shop, *_services.print, this)) {
            const QString printer = rollPrinterName(_shop);
            _toast(
                printer.isEmpty()
                    ? QStringLiteral("Os recibos abrem a janela de impressão.")
                    : QStringLiteral("Os recibos saem na impressora \u00AB%1\u00BB.").arg(printer));
        }
    } catch (const std::exception& error) {
        _showFailure(error);
    }
}

void PharmaHome::_logout() {
    try {
        Auth::logout(_shop);
    } catch (const std::exception& error) {
        // Still remembered: showing the sign-in screen now would let the next start open
        // this user's home without a password.
        _showFailure(error);
        return;
    }
    // Replacing the whole stack leaves no screen of this user behind the sign-in. The services go
    // along, so the next session works with the same set.
    stack()->replaceAll(makeSignIn(_shop, _services));
}

}  // namespace velastra
