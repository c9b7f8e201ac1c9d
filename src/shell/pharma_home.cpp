#include "pharma_home.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <iostream>
#include <utility>

#include "accounts/auth.h"
#include "accounts/ui/user_management_screen.h"
#include "backup/daily_copy.h"
#include "backup_actions.h"
#include "cloud/sync_controller.h"
#include "cloud/ui/server_screen.h"
#include "cloud/ui/server_status_line.h"
#include "common/labels.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "documents/roll_printing.h"
#include "documents/ui/roll_printer_dialog.h"
#include "folder_service.h"
#include "module_card.h"
#include "modules.h"
#include "routes.h"
#include "ui/centered_column.h"
#include "ui/flow_layout.h"
#include "ui/screen_stack.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

namespace velastra {

PharmaHome::PharmaHome(Shop& shop, ModuleServices services, QWidget* parent)
    : ui::Screen(QStringLiteral("Velastra — Início"), parent),
      _shop(shop),
      _services(std::move(services)),
      _user(Auth::currentUser(_shop)),
      _users(new QPushButton(ui::makeIcon(ui::Icon::Group, ui::colors().primary, 20),
                             QStringLiteral("Utilizadores"))),
      _backup(new QToolButton),
      _restore(new QToolButton),
      _server(new QToolButton),
      _printer(new QToolButton),
      _signOut(new QToolButton),
      _greeting(new QLabel),
      _roleLine(new QLabel) {
    _users->setCursor(Qt::PointingHandCursor);
    _signOut->setIcon(ui::makeIcon(ui::Icon::Logout, ui::colors().onSurface));
    _signOut->setIconSize(QSize(24, 24));
    _signOut->setToolTip(QStringLiteral("Terminar sessão"));
    // Icons with their names as tooltips, as sign-out, so that the title bar still fits a
    // narrow window.
    const auto iconAction = [](QToolButton* button, ui::Icon icon, const QString& name) {
        button->setIcon(ui::makeIcon(icon, ui::colors().primary, 24));
        button->setIconSize(QSize(24, 24));
        button->setToolTip(name);
        button->setAccessibleName(name);
    };
    iconAction(_backup, ui::Icon::Backup, QStringLiteral("Cópia de segurança"));
    iconAction(_restore, ui::Icon::Restore, QStringLiteral("Restaurar cópia"));
    iconAction(_server, ui::Icon::Cloud, QStringLiteral("Servidor"));
    iconAction(_printer, ui::Icon::Print, QStringLiteral("Impressora de recibos"));
    titleBar()->addAction(_users);
    titleBar()->addAction(_server);
    titleBar()->addAction(_printer);
    titleBar()->addAction(_backup);
    titleBar()->addAction(_restore);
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
    for (const ModuleCardInfo& info : kModuleCards) {
        const Module module = info.module;
        flow->addWidget(_card(info.icon, QString::fromUtf8(info.title), [this, module] {
            stack()->push(createModuleScreen(_shop, module, _services));
        }));
    }
    column->addWidget(_greeting);
    column->addWidget(_roleLine);
    column->addWidget(new sync::ServerStatusLine(_shop.part<sync::SyncController>()));
    column->addSpacing(4);
    column->addWidget(divider);
    column->addSpacing(4);
    column->addWidget(cards);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(area);
    body()->addWidget(scroll);

    connect(_users, &QPushButton::clicked, this, &PharmaHome::_openUsers);
    connect(_signOut, &QToolButton::clicked, this, &PharmaHome::_logout);
    connect(_server, &QToolButton::clicked, this, [this] {
        stack()->push(std::make_unique<ServerScreen>(_shop, _shop.part<sync::SyncController>()));
    });
    connect(&_shop.part<sync::SyncController>(), &sync::SyncController::currentUserSignedOut, this,
            &PharmaHome::_logout);
    connect(_backup, &QPushButton::clicked, this, &PharmaHome::_copyToFolder);
    connect(_restore, &QPushButton::clicked, this, &PharmaHome::_restoreCopy);
    connect(_printer, &QToolButton::clicked, this, &PharmaHome::_chooseRollPrinter);
    _render();
}

ModuleCard* PharmaHome::_card(ui::Icon icon, const QString& title, std::function<void()> action) {
    return new ModuleCard(icon, title, std::move(action));
}

QString PharmaHome::_role() const {
    return _user ? fieldText(*_user, userfield::kRole) : QString();
}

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
    _users->setVisible(admin);
    _backup->setVisible(admin);
    _server->setVisible(admin);
    _restore->setVisible(admin);
    _printer->setVisible(admin && _services.print);
}

void PharmaHome::_openUsers() {
    auto screen = std::make_unique<UserManagementScreen>(_shop);
    // What the administrator changed there may be the signed-in user: read it again.
    connect(screen.get(), &ui::Screen::closed, this, [this] {
        _user = Auth::currentUser(_shop);
        _render();
    });
    stack()->push(std::move(screen));
}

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
    try {
        _toast(copyToFolder(_shop, *folder, this));
    } catch (const std::exception& error) {
        _showFailure(error);
    }
}

void PharmaHome::_restoreCopy() {
    const auto folder = _folders().chooseFolder(QStringLiteral("Restaurar cópia"),
                                                backup::DailyCopy::folderOf(_shop.directory()));
    if (!folder) {
        return;
    }
    const RestoreAnswer answer = restoreWithConfirmation(_shop, this, *folder);
    if (!answer.message.isEmpty()) {
        std::cerr << "Restore refused: " << answer.message.toStdString() << '\n';
        _toast(answer.message);
    }
    if (answer.restored) {
        stack()->replaceAll(makeSignIn(_shop, _services));
    }
}

void PharmaHome::_chooseRollPrinter() {
    try {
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
    stack()->replaceAll(makeSignIn(_shop, _services));
}

}  // namespace velastra
