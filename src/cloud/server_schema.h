#pragma once

#include <string>

namespace velastra::sync {

class PgConnection;

// The version of the server's tables and functions that this program writes and reads.
inline constexpr int kServerSchemaVersion = 2;
// The role that every till's account is a member of: it may read and call, never write a
// table directly.
inline constexpr const char* kTillRole = "velastra_till";
// The channel on which the server announces new changes.
inline constexpr const char* kChangesChannel = "velastra_changes";

// Creates the schema in a database that has none, or upgrades an older one to this version,
// in one transaction. Refuses a schema newer than this program. Needs the database's owner.
void createOrUpgradeSchema(PgConnection& connection);

// The server's schema version; 0 when the database has none.
int serverSchemaVersion(PgConnection& connection);

// Creates a login role for a till (a member of the tills' role) with a new random password,
// and gives the password, to be shown once.
std::string addTillAccount(PgConnection& connection, const std::string& accountName);

}  // namespace velastra::sync
