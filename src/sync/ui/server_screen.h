#pragma once

#include <functional>
#include <memory>

#include "ui/screen.h"

class QLabel;
class QPushButton;
class QWidget;

namespace velastra {

class Shop;

namespace sync {
class PgConnection;
class SyncController;
struct ServerLink;
struct LinkOutcome;
}  // namespace sync

// Opens a connection for linking with libpq and the password typed.
std::unique_ptr<sync::PgConnection> connectWithTypedPassword(const sync::ServerLink& link,
                                                             const QString& password);
// The platform's file dialog for the server's CA certificate: the file chosen, or empty when
// cancelled.
QString askForCaFile(QWidget* parent);

// "Servidor": the link of this till to the shop's server, for administrators. Shows the
// status line, where the till is linked and whether the link is encrypted; "Ligar" asks for
// the server, this till's code and the server's CA certificate (or the administrator's word
// that the server is near) and links it, "Desligar" unlinks it. A refusal is shown in the
// form, which stays open.
class ServerScreen final : public ui::Screen {
    Q_OBJECT

public:
    // Opens a connection for linking; the test's seam. By default connectWithTypedPassword.
    using Connect = std::function<std::unique_ptr<sync::PgConnection>(const sync::ServerLink& link,
                                                                      const QString& password)>;
    // Asks for the CA file; the test's seam. By default askForCaFile.
    using ChooseFile = std::function<QString(QWidget* parent)>;

    ServerScreen(Shop& shop, sync::SyncController& controller, Connect connect = {},
                 ChooseFile chooseCaFile = {}, QWidget* parent = nullptr);

    // Links with these fields as "Ligar" does; the refusal's sentence, or empty when linked.
    // `confirmedNearby` is the form's tick that the server is on this machine or the local
    // network, needed without a CA file.
    QString link(const sync::ServerLink& link, const QString& password,
                 bool confirmedNearby = false);

private:
    void render();
    void askToLink();
    void unlink();
    // What linking did that the administrator should know, shown under the details.
    static QString linkNotice(const sync::LinkOutcome& outcome);

    Shop& _shop;
    sync::SyncController& _controller;
    Connect _connect;
    ChooseFile _chooseCaFile;
    QLabel* _status;
    QLabel* _details;
    QLabel* _notice;
    QPushButton* _link;
    QPushButton* _unlink;
};

}  // namespace velastra
