#pragma once

#include <vector>

#include "store/value.h"
#include "ui/screen.h"

class QVBoxLayout;

namespace velastra {

class Shop;

// Lists every account and lets an administrator add users, switch them off and on, set new
// passwords and change a user's name and role. It does not check the role itself: only
// administrators are offered it.
class UserManagementScreen final : public ui::Screen {
    Q_OBJECT
public:
    explicit UserManagementScreen(Shop& shop, QWidget* parent = nullptr);

private:
    Shop& _shop;
    void _refresh();
    void _toggle(const QString& id, bool active);
    void _resetPassword(const QString& id);
    void _editUser(const QString& id);
    void _addUserDialog();

    std::vector<store::Record> _users;
    QWidget* _list;
    QVBoxLayout* _rows;
};

}  // namespace velastra
