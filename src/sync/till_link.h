#pragma once

#include <QString>

#include <cstddef>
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

// What linking did besides the link.
struct LinkOutcome {
    // Products whose stock was not the sum of their movements, given one movement each
    // ("Acerto de ligação") before the first push.
    std::size_t adjustedProducts = 0;
};

// Links the till to the server reached by `connection`: refuses while a drawer is open (its
// opening would not be found under the till's code), checks the schema, refuses to merge
// this till's records with another shop's, claims the till's code, then stores the link
// (the password in `passwordFile`). A till that holds records and links to an empty server
// sends all it holds at its first push, its stock first made the sum of its movements; a till
// without products, sales, movements or expenses that links to a server holding records is a
// new till of that shop (or a new computer taking a till's place): it pulls the shop's users
// and texts, and that till's own past sales, and sends none of its own. A till linked again
// to the shop it was unlinked from, with the same code, keeps its token and goes on from
// where it stood: it reads the feed first and sends only what it wrote since. A link with a
// CA file keeps a copy of it beside the password file and names the copy. Throws LinkRefusal
// with the user's sentence.
LinkOutcome linkTill(Shop& shop, PgConnection& connection, ServerLink link, const QString& password,
                     const QString& passwordFile);

// Unlinks: the link leaves the settings and the till stops exchanging; the records stay, and
// so do the link's token (which identifies this computer to the server) and where the till
// stood, kept for linking again.
void unlinkTill(Shop& shop);

// The sentence for a failure to connect or to talk to the server.
QString serverFailureMessage(const std::exception& error);

// Whether this till holds any record of the shop (besides its settings).
bool holdsRecords(Shop& shop);

}  // namespace velastra::sync
