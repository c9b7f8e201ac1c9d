#pragma once

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velastra {
class Shop;
}

namespace velastra::sync {

// Where a linked till's server is, kept in the settings box ("server_link"); the password is
// never there but in a libpq password file readable by the user alone.
struct ServerLink {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString tillCode;
    QString token;   // proves this till's claim on its code
    QString shopId;  // the server's shop, so that no till merges two shops' histories
    // The branch of the chain the till belongs to, as the server named it at the link, and
    // whether the till may change the chain's catalogue and users.
    QString branch;
    QString branchName;
    bool editsChain = true;
    // The server's CA certificate: with it the link is encrypted and the server's certificate
    // verified against its host name; without it the link is encrypted when the server offers
    // it, and the server is not verified. A stored link names the till's own copy.
    QString caFile;
    // A standby of the server (PostgreSQL streaming replication), tried when the server is
    // out of reach; the till writes only to whichever of the two accepts writes.
    QString standbyHost;
    int standbyPort = 5432;

    // libpq's connection options; `passwordFile` is where the password is kept.
    std::vector<std::pair<std::string, std::string>> connectionOptions(
        const QString& passwordFile) const;
    // As connectionOptions with the typed password itself: for linking, before it is kept.
    std::vector<std::pair<std::string, std::string>> linkingOptions(const QString& password) const;
};

std::optional<ServerLink> readServerLink(Shop& shop);
// The link this till was unlinked from ("Desligar"), kept with its token; nothing when none.
std::optional<ServerLink> readKeptServerLink(Shop& shop);
void writeServerLink(Shop& shop, const ServerLink& link);

// 1 to 8 letters or digits.
bool isValidTillCode(const QString& code);

// A server typed as "address" or "address:port" (an IPv6 address in brackets when a port
// follows: "[fd00::5]:5433"), the port `defaultPort` when none is typed; ("", port) for the
// empty text; nothing when the port is no port.
std::optional<std::pair<QString, int>> readServerAddress(const QString& typed, int defaultPort);

// The password file in the program's configuration folder.
QString defaultPasswordFile();
// Writes the password file with the link's line (and its standby's), readable and writable by the
// user alone (on Windows in the user's own folder). Throws std::runtime_error with the system's
// text.
void storeServerPassword(const QString& path, const ServerLink& link, const QString& password);

// Where the till keeps its copy of the server's CA certificate: beside the password file.
QString serverCaCopy(const QString& passwordFile);
// Copies the CA certificate at `from` to `to`, readable and writable by the user alone, so
// that the link outlives the original. Throws std::runtime_error with the system's text.
void storeServerCa(const QString& from, const QString& to);

}  // namespace velastra::sync
