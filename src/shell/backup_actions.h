#pragma once

#include <QString>

class QWidget;

namespace velastra {

// Writes a checked copy of the six boxes into a new folder
// "velastra-backup-YYYY-MM-DD-HHMM" inside `parentFolder` and returns the message that says
// where; throws BackupError with the reason.
QString copyToFolder(const QString& parentFolder);

// What asking to restore a copy came to.
struct RestoreAnswer {
    bool restored = false;
    QString message;  // the reason of a refusal or failure; empty otherwise
};

// Checks the copy in `folder`, shows its date and counts and asks whether it should replace
// the current data; on "Restaurar" puts it in place, opens the boxes again and forgets the
// signed-in user. The caller shows the sign-in screen after a restore.
RestoreAnswer restoreWithConfirmation(QWidget* parent, const QString& folder);

// The data directory of the open store.
QString dataDirectory();

}  // namespace velastra
