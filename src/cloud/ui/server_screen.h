#pragma once

#include <functional>
#include <memory>

#include "ui/screen.h"

class QLabel;
class QPushButton;

namespace velastra {

class Shop;

namespace sync {
class PgConnection;
class SyncController;
struct ServerLink;
}  // namespace sync

// "Servidor": the link of this till to the shop's server, for administrators. Shows the
// status line and where the till is linked; "Ligar" asks for the server and this till's code
// and links it, "Desligar" unlinks it. A refusal is shown in the form, which stays open.
class ServerScreen final : public ui::Screen {
    Q_OBJECT

public:
    // Opens a connection for linking; the test's seam. By default libpq with the password
    // typed.
    using Connect = std::function<std::unique_ptr<sync::PgConnection>(const sync::ServerLink& link,
                                                                      const QString& password)>;

    ServerScreen(Shop& shop, sync::SyncController& controller, Connect connect = {},
                 QWidget* parent = nullptr);

    // Links with these fields as "Ligar" does; the refusal's sentence, or empty when linked.
    QString link(const sync::ServerLink& link, const QString& password);

private:
    void render();
    void askToLink();
    void unlink();

    Shop& _shop;
    sync::SyncController& _controller;
    Connect _connect;
    QLabel* _status;
    QLabel* _details;
    QPushButton* _link;
    QPushButton* _unlink;
};

}  // namespace velastra
