#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velastra::sync {

class PgConnection;

// The version of the server's tables and functions that this program writes and reads.
inline constexpr int kServerSchemaVersion = 5;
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

// Frees the till `code` of `branch` for another computer: its token is cleared, so that the
// next claim of its code with any token takes it; its login stays. A login revoked before
// (revokeTill) may sign in again, with a new password, given to be shown once; nothing
// otherwise. Throws std::runtime_error when the branch has no such till.
std::optional<std::string> freeTill(PgConnection& connection, const std::string& branch,
                                    const std::string& code);

// Revokes the till `code` of `branch` (a stolen computer): its login may no longer sign in,
// its sessions are ended and its token is cleared. freeTill lets a new computer take it.
// Throws std::runtime_error when the branch has no such till.
void revokeTill(PgConnection& connection, const std::string& branch, const std::string& code);

// A till as the operator sees it.
struct TillListing {
    std::string branch;
    std::string code;
    std::string account;
    bool claimed = false;     // a computer holds its code
    bool canLogin = false;    // its login is not revoked
    std::string lastContact;  // "2026-12-18 09:41:05+02", empty when never
    std::string lastPush;     // the time of its last push, empty when none is known
    std::int64_t pushes = 0;  // how many pushes the server holds of it
};

// Every till of the chain, by branch and code.
std::vector<TillListing> listTills(PgConnection& connection);

// Adds an owner's login, reading the figures of every branch; gives its password, to be shown
// once.
std::string addOwner(PgConnection& connection, const std::string& account);

}  // namespace velastra::sync
