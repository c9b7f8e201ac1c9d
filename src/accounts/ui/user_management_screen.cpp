/*
 * Shows the accounts as a list of UserRow widgets and carries out what their buttons ask for
 * through Auth. _refresh reads the users into _users and rebuilds every row from them; the other
 * methods look an id up in that copy, so it is as old as the last refresh. The dialogs do their
 * work inside their check, where a refusal comes back as text to show, and a changed account or a
 * new one is followed by a refresh. Whether this till may change a user is asked again at each
 * press, since the answer can change while the screen is open.
 */
#include "user_management_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <iostream>

#include "accounts/auth.h"
#include "common/labels.h"
#include "common/record_access.h"
#include "common/repo_error.h"
#include "common/shared_edits.h"
#include "common/shop.h"
#include "ui/form_dialog.h"
#include "ui/icons.h"
#include "ui/notice.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/title_bar.h"
#include "user_row.h"

namespace velastra {
namespace {

// What the action was refused with, shown in its dialog, or the empty text when it was done.
QString refusalOf(const std::function<void()>& action) {
    // The empty text means success to the dialogs' checks, so an exception must be turned into
    // words here and not escape into the dialog.
    try {
        action();
        return QString();
    } catch (const RepoError& refusal) {
        return refusal.sentence();
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
}

QComboBox* addRoleChoice(ui::FormDialog& dialog) {
    QComboBox* role = dialog.addChoice(QStringLiteral("Perfil"));
    // The label is what is shown and the code is kept as the item's data: callers select with
    // findData and save currentData, so a label can be reworded without touching stored roles. The
    // order matters too, since the dialog for a new user starts on index 0, the pharmacist.
    for (const char* code : {kRolePharmacist, kRoleCashier, kRoleAdmin}) {
        role->addItem(roleLabel(QLatin1String(code)), QLatin1String(code));
    }
    return role;
}

}  // namespace

UserManagementScreen::UserManagementScreen(Shop& shop, QWidget* parent)
    : ui::Screen(QStringLiteral("Gestão de Utilizadores"), parent),
      _shop(shop),
      _list(new QWidget),
      _rows(new QVBoxLayout(_list)),
      _notice(new ui::Notice) {
    auto* add = new QPushButton(ui::makeIcon(ui::Icon::PersonAdd, ui::colors().onPrimary, 20),
                                QStringLiteral("Adicionar"));
    add->setProperty("filled", true);
    add->setCursor(Qt::PointingHandCursor);
    titleBar()->addAction(add);
    // The notice sits in a band of its own so that _refresh can hide the band, margins included,
    // and leave no gap above the list.
    auto* noticeBand = new QWidget;
    noticeBand->setObjectName(QStringLiteral("screenBody"));
    auto* noticeLayout = new QVBoxLayout(noticeBand);
    noticeLayout->setContentsMargins(16, 12, 16, 4);
    noticeLayout->addWidget(_notice);
    body()->addWidget(noticeBand);

    _list->setObjectName(QStringLiteral("screenBody"));
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    // A pharmacy has a handful of accounts: one widget per row keeps the switch and the
    // key button ordinary buttons.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the list, which was created without a parent.
    scroll->setWidget(_list);
    body()->addWidget(scroll);

    connect(add, &QPushButton::clicked, this, &UserManagementScreen::_addUserDialog);
    _refresh();
}

std::optional<QString> UserManagementScreen::_refusalFor(const QString& id) {
    const auto user = std::find_if(_users.begin(), _users.end(), [&id](const store::Record& u) {
        return fieldText(u, userfield::kId) == id;
    });
    if (user == _users.end()) {
        // An id that is not in the copy is not refused here; what becomes of it is left to the
        // code that goes on with it.
        return std::nullopt;
    }
    const auto current = Auth::currentUser(_shop);
    if (current && fieldText(*current, userfield::kId) == id) {
        return std::nullopt;  // their own password
    }
    return userEditRefusal(_shop, *user);
}

bool UserManagementScreen::_refusedHere(const QString& id) {
    const std::optional<QString> refused = _refusalFor(id);
    if (refused) {
        // The right went while the screen was open: the screen follows.
        _toast(*refused);
        // Redrawing brings the notice and the buttons of every row into line with the refusal just
        // shown.
        _refresh();
    }
    return refused.has_value();
}

void UserManagementScreen::_refresh() {
    // A till that may not change the chain's users says so, and offers them to be seen only;
    // the users it makes are its branch's, which it manages.
    const std::optional<QString> refused = chainEditRefusal(_shop);
    _notice->setText(refused.value_or(QString()));
    _notice->parentWidget()->setVisible(refused.has_value());
    _users = Auth::listUsers(_shop);
    const auto current = Auth::currentUser(_shop);
    // Stays empty when nobody is signed in; the rows test for that, so that none is then marked as
    // the user's own.
    const QString selfId = current ? fieldText(*current, userfield::kId) : QString();

    // takeAt hands the layout item over to the caller, so it is deleted here, while its widget has
    // to be dealt with separately. The stretch at the end has an item but no widget: after a list
    // of three users the loop runs four times.
    while (QLayoutItem* item = _rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A row may be the sender of the press that got here: let it go, delete later.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    if (_users.empty()) {
        // The label takes all the free height and so stands in the middle; returning here leaves
        // out the closing stretch, which would share that height.
        auto* none = new QLabel(QStringLiteral("Sem utilizadores."), _list);
        none->setAlignment(Qt::AlignCenter);
        _rows->addWidget(none, 1);
        return;
    }
    for (const store::Record& user : _users) {
        const QString id = fieldText(user, userfield::kId);
        const bool active = fieldIsTrue(user, userfield::kActive);
        auto* row = new UserRow(user, !selfId.isEmpty() && id == selfId,
                                userEditRefusal(_shop, user).has_value(), _list);
        // The id and the state are copied into the connection, because the record belongs to
        // _users, which the next refresh replaces. The press asks for the opposite of the state
        // the row was drawn with: a row drawn active asks for false.
        connect(row, &UserRow::switchPressed, this, [this, id, active] { _toggle(id, !active); });
        connect(row, &UserRow::resetPressed, this, [this, id] { _resetPassword(id); });
        connect(row, &UserRow::editPressed, this, [this, id] { _editUser(id); });
        _rows->addWidget(row);
    }
    // Takes up the spare height, so that a few rows stay together at the top.
    _rows->addStretch(1);
}

void UserManagementScreen::_toggle(const QString& id, bool active) {
    if (_refusedHere(id)) {
        return;
    }
    try {
        Auth::setActive(_shop, id, active);
    } catch (const RepoError& refusal) {
        // A refusal is meant for the user and is shown; any other failure goes to the console
        // only.
        _toast(errorText(refusal));
        return;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return;
    }
    _refresh();
}

void UserManagementScreen::_resetPassword(const QString& id) {
    // The signed-in user's own id passes this even at a till that may not change their record,
    // which is what lets them reach the form below.
    if (_refusedHere(id)) {
        return;
    }
    ui::FormDialog dialog(QStringLiteral("Resetar senha"), QStringLiteral("Confirmar"), this);
    // A chain user's own password, at a till that may not change the chain's users, is changed
    // with the one it replaces: that is what proves the change to the chain's server.
    const auto user = std::find_if(_users.begin(), _users.end(), [&id](const store::Record& u) {
        return fieldText(u, userfield::kId) == id;
    });
    // Other users whom this till may not change were turned away above, so the extra field is for
    // the signed-in user's own record. Where the till may change the record, or the id is not in
    // the list, the pointer stays null and no current password is asked for.
    ui::TextField* current = user != _users.end() && userEditRefusal(_shop, *user)
                                 ? dialog.addTextField(QStringLiteral("Senha actual"), true)
                                 : nullptr;
    ui::TextField* password = dialog.addTextField(QStringLiteral("Nova senha"), true);
    ui::TextField* again = dialog.addTextField(QStringLiteral("Repita a nova senha"), true);
    // Taken as typed: a password of blanks is judged as it is.
    dialog.setCheck([this, id, current, password, again] {
        if ((current != nullptr && current->text().isEmpty()) || password->text().isEmpty() ||
            again->text().isEmpty()) {
            return QStringLiteral("Preencha todos os campos.");
        }
        if (password->text() != again->text()) {
            return QStringLiteral("As senhas não coincidem.");
        }
        // changeOwnPassword takes no id, so it suits only the signed-in user, whereas
        // resetPassword names the account to change.
        if (current != nullptr) {
            return refusalOf(
                [&] { Auth::changeOwnPassword(_shop, current->text(), password->text()); });
        }
        return refusalOf([&] { Auth::resetPassword(_shop, id, password->text()); });
    });
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    _toast(QStringLiteral("Senha actualizada."));
}

void UserManagementScreen::_editUser(const QString& id) {
    // The iterator points into _users and is good only until the next refresh, so it is read while
    // the form is being filled, and the check below keeps a copy of the id instead.
    const auto user = std::find_if(_users.begin(), _users.end(), [&id](const store::Record& u) {
        return fieldText(u, userfield::kId) == id;
    });
    if (user == _users.end()) {
        return;
    }
    const std::optional<QString> refused = userEditRefusal(_shop, *user);
    ui::FormDialog dialog(
        refused ? QStringLiteral("Utilizador") : QStringLiteral("Editar Utilizador"),
        QStringLiteral("Guardar"), this);
    ui::TextField* name = dialog.addTextField(QStringLiteral("Nome completo"));
    name->edit()->setText(fieldText(*user, userfield::kName));
    QComboBox* role = addRoleChoice(dialog);
    // findData gives -1 for a role that is not among the choices, which leaves the box with
    // nothing selected.
    role->setCurrentIndex(role->findData(fieldText(*user, userfield::kRole)));
    if (refused) {
        // Said as the form opens, not after it was filled in vain.
        dialog.setReadOnly(*refused);
        // The result is ignored: a read-only form has nothing to save, so neither a refresh nor a
        // message follows.
        dialog.exec();
        return;
    }
    // The check does the saving itself, so once exec returns Accepted the change is already made
    // and only the list is left to update.
    dialog.setCheck([this, id, name, role] {
        return refusalOf(
            [&] { Auth::updateUser(_shop, id, name->text(), role->currentData().toString()); });
    });
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    _refresh();
    _toast(QStringLiteral("Utilizador actualizado."));
}

void UserManagementScreen::_addUserDialog() {
    ui::FormDialog dialog(QStringLiteral("Novo Utilizador"), QStringLiteral("Criar"), this);
    ui::TextField* name = dialog.addTextField(QStringLiteral("Nome completo"));
    ui::TextField* username = dialog.addTextField(QStringLiteral("Username"));
    ui::TextField* password = dialog.addTextField(QStringLiteral("Senha"), true);
    QComboBox* role = addRoleChoice(dialog);
    role->setCurrentIndex(0);
    // A refusal stays in the dialog with everything typed.
    dialog.setCheck([this, name, username, password, role] {
        // Name and username are tested and stored without the blanks around them; the password
        // goes on as typed.
        const QString trimmedName = name->text().trimmed();
        const QString trimmedUsername = username->text().trimmed();
        if (trimmedName.isEmpty() || trimmedUsername.isEmpty() || password->text().isEmpty()) {
            return QStringLiteral("Preencha todos os campos.");
        }
        return refusalOf([&] {
            Auth::createUser(_shop, trimmedName, password->text(), role->currentData().toString(),
                             trimmedUsername);
        });
    });
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    _refresh();
    _toast(QStringLiteral("Utilizador criado."));
}

}  // namespace velastra
