#pragma once

#include <optional>
#include <vector>

#include "store/value.h"
#include "ui/screen.h"

class QLabel;
class QVBoxLayout;

namespace velastra {

class Shop;

// Lists every account and lets an administrator add users, switch them off and on, set new
// passwords and change a user's name and role. It does not check the role itself: only
// administrators are offered it. At a till that may not change the chain's users
// (chainEditRefusal) it says so above the list; the users it adds are its branch's, and those
// it may not manage (userEditRefusal) are offered no change but the signed-in user's own
// password, their row's "Ver" showing the name and role read-only.
class UserManagementScreen final : public ui::Screen {
    Q_OBJECT
public:
    explicit UserManagementScreen(Shop& shop, QWidget* parent = nullptr);

    // Why the users may not be changed here; hidden when they may.
    QLabel* notice() const { return _notice; }

private:
    Shop& _shop;
    void _refresh();
    // Why this till may not change the user `id` (their own password aside), or nothing.
    std::optional<QString> _refusalFor(const QString& id);
    // True, and said, when this till may not change the user `id`.
    bool _refusedHere(const QString& id);
    void _toggle(const QString& id, bool active);
    void _resetPassword(const QString& id);
    void _editUser(const QString& id);
    void _addUserDialog();

    std::vector<store::Record> _users;
    QWidget* _list;
    QVBoxLayout* _rows;
    QLabel* _notice;
};

}  // namespace velastra
