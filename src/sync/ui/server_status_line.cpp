/*
 * Shows the controller's current text at once, since connecting alone would leave the label blank
 * until the next statusChanged, and hides it whenever the text is empty.
 */
#include "server_status_line.h"

#include "sync/sync_controller.h"

namespace velastra::sync {

ServerStatusLine::ServerStatusLine(SyncController& controller, QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("serverStatus"));
    connect(&controller, &SyncController::statusChanged, this, &ServerStatusLine::show);
    show(controller.statusText());
}

void ServerStatusLine::show(const QString& text) {
    setText(text);
    setVisible(!text.isEmpty());
}

}  // namespace velastra::sync
