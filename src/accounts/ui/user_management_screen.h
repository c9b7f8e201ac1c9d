#pragma once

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
// (chainEditRefusal) it says so above the list, offers none of these changes, and each row's
// "Ver" shows the user's name and role read-only.
class UserManagementScreen final : public ui::Screen {
    Q_OBJECT
public:
    explicit UserManagementScreen(Shop& shop, QWidget* parent = nullptr);

    // Why the users may not be changed here; hidden when they may.
    QLabel* notice() const { return _notice; }

private:
    Shop& _shop;
    void _refresh();
    // True, and said, when this till may no longer change the users.
    bool _refusedHere();
    void _toggle(const QString& id, bool active);
    void _resetPassword(const QString& id);
    void _editUser(const QString& id);
    void _addUserDialog();

    std::vector<store::Record> _users;
    QWidget* _list;
    QVBoxLayout* _rows;
    QLabel* _notice;
    QWidget* _add;
};

}  // namespace velastra
