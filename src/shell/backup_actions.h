#pragma once

#include <QString>

class QWidget;

namespace velastra {

class Shop;

// Writes a checked copy of the six boxes into a new folder
// "velastra-backup-YYYY-MM-DD-HHMM" inside `parentFolder` and returns the message that says
// where; throws BackupError with the reason.
QString copyToFolder(Shop& shop, const QString& parentFolder);

// What asking to restore a copy came to.
struct RestoreAnswer {
    bool restored = false;
    QString message;  // the reason of a refusal or failure; empty otherwise
};

// Checks the copy in `folder`, shows its date and counts and asks whether it should replace
// the current data; on "Restaurar" puts it in place, opens the boxes again and forgets the
// signed-in user. The caller shows the sign-in screen after a restore.
RestoreAnswer restoreWithConfirmation(Shop& shop, QWidget* parent, const QString& folder);

}  // namespace velastra
