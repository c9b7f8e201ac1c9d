#pragma once

#include <QString>

#include "modules.h"
#include "ui/screen.h"

class QPushButton;

namespace velastra {

class Shop;

// Shown instead of the first-administrator screen when the users box opened empty while the
// other boxes hold records: whoever is at the till must not be able to make themselves
// administrator. Names the kept users file and offers the latest daily copy.
class UsersLostScreen final : public ui::Screen {
    Q_OBJECT
public:
    UsersLostScreen(Shop& shop, QString keptFile, QString latestCopy, ModuleServices services,
                    QWidget* parent = nullptr);

private:
    Shop& _shop;
    void _restore();

    QString _latestCopy;
    ModuleServices _services;
    QPushButton* _button;
};

// Whether the users are lost: the users box is empty while another box of records is not.
bool usersLost(const Shop& shop);

// The file the users box's records were last kept in: the newest ".cut-" or ".unreadable-"
// file of the users box, or the users box file itself when there is none.
QString keptUsersFile(const QString& dataDirectory);

}  // namespace velastra
