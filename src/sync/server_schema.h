#pragma once

#include <string>

namespace velastra::sync {

class PgConnection;

// The version of the server's tables and functions that this program writes and reads.
inline constexpr int kServerSchemaVersion = 4;
// The role that every till's account is a member of: it may read and call, never write a
// table directly.
inline constexpr const char* kTillRole = "velastra_till";
// The role of the chain's owners: reads every branch's records, for the chain's figures.
inline constexpr const char* kOwnerRole = "velastra_owner";
// The channel on which the server announces new changes of the chain's records; each branch's
// are announced on this name followed by "_" and the branch's code.
inline constexpr const char* kChangesChannel = "velastra_changes";

// Creates the schema in a database that has none, or upgrades an older one to this version,
// in one transaction. Refuses a schema newer than this program. Needs the database's owner.
// `upTo` stops at an earlier version: to try an upgrade.
void createOrUpgradeSchema(PgConnection& connection, int upTo = kServerSchemaVersion);

// The server's schema version; 0 when the database has none.
int serverSchemaVersion(PgConnection& connection);

// A branch of the chain ("Filial"): a code of 1 to 8 letters or digits and a name.
void addBranch(PgConnection& connection, const std::string& code, const std::string& name);

// A till's login on the server, bound to that till of one branch.
struct TillAccount {
    std::string account;   // the database's name and the till's code, in small letters
    std::string password;  // to be shown once
};

// Adds a till to a branch, with a login role of its own (a member of the tills' role); with
// `editsChain` it may change the chain's catalogue and users.
TillAccount addTill(PgConnection& connection, const std::string& branch, const std::string& code,
                    bool editsChain);

// Adds an owner's login, reading the figures of every branch; gives its password, to be shown
// once.
std::string addOwner(PgConnection& connection, const std::string& account);

}  // namespace velastra::sync
