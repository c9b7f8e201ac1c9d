#pragma once

#include <QString>

#include <stdexcept>

#include "server_link.h"

namespace velastra {
class Shop;
}

namespace velastra::sync {

class PgConnection;

// A link refused, with the sentence the "Servidor" screen shows.
class LinkRefusal : public std::runtime_error {
public:
    explicit LinkRefusal(const QString& message)
        : std::runtime_error(message.toStdString()), _message(message) {}
    const QString& message() const { return _message; }

private:
    QString _message;
};

// Links the till to the server reached by `connection`: checks the schema, refuses to merge
// this till's records with another shop's, claims the till's code, then stores the link
// (the password in `passwordFile`). A till that holds records and links to an empty server
// sends all it holds at its first push; a till without products, sales, movements or expenses
// that links to a server holding records is a new till of that shop: it pulls the shop's users
// and texts and sends none of its own. A link with a CA file keeps a copy of it beside the
// password file and names the copy. Throws LinkRefusal with the user's sentence.
void linkTill(Shop& shop, PgConnection& connection, ServerLink link, const QString& password,
              const QString& passwordFile);

// Unlinks: the link and what was kept for sending leave the settings; the records stay.
void unlinkTill(Shop& shop);

// The sentence for a failure to connect or to talk to the server.
QString serverFailureMessage(const std::exception& error);

// Whether this till holds any record of the shop (besides its settings).
bool holdsRecords(Shop& shop);

}  // namespace velastra::sync
