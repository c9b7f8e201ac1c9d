#pragma once

#include <QPointer>
#include <QString>

#include "backup/daily_copy.h"

class QWidget;

namespace velastra {

class Shop;

// The shop's daily copy, while the window that owns it lives.
struct DailyCopyOfShop {
    QPointer<backup::DailyCopy> copy;
};

// What copying to a folder or restoring answers while the daily copy runs.
inline const QString kDailyCopyRunning =
    QStringLiteral("Aguarde: a cópia de segurança diária está em curso.");

// Whether the shop's daily copy is being made now.
bool dailyCopyRunning(Shop& shop);

// Writes a checked copy of the six boxes into a new folder
// "velastra-backup-YYYY-MM-DD-HHMM" inside `parentFolder` and returns the message that says
// where; throws BackupError with the reason, or when the daily copy is being made. The files
// are written off the window's thread while a busy dialog shows over `parent`.
QString copyToFolder(Shop& shop, const QString& parentFolder, QWidget* parent = nullptr);

// What asking to restore a copy came to.
struct RestoreAnswer {
    bool restored = false;
    QString message;  // the reason of a refusal or failure; empty otherwise
};

// Checks the copy in `folder`, shows its date and counts and asks whether it should replace
// the current data; on "Restaurar" puts it in place, opens the boxes again and forgets the
// signed-in user. The copy is checked and written beside the boxes off the window's thread,
// under a busy dialog; the boxes close and open again on this one. Receipt numbers go on
// above every number given before. Refused while the daily copy is being made. The caller
// shows the sign-in screen after a restore.
RestoreAnswer restoreWithConfirmation(Shop& shop, QWidget* parent, const QString& folder);

}  // namespace velastra
