// velastra-server: prepares a PostgreSQL database as the server of a shop or a chain.
//
//   velastra-server setup [CONNINFO]                  create or upgrade the schema
//   velastra-server add-branch CODE NAME [CONNINFO]   a branch ("Filial") of the chain
//   velastra-server add-till BRANCH CODE [--catalogue] [CONNINFO]
//                                                     a till of a branch, with a login of its
//                                                     own whose password is shown once;
//                                                     --catalogue: it may change the chain's
//                                                     catalogue and users
//   velastra-server add-owner ACCOUNT [CONNINFO]      an owner's login, reading every branch's
//                                                     figures; its password is shown once
//   velastra-server free-till BRANCH CODE [CONNINFO]  frees a till's code for a new computer;
//                                                     a revoked till gets a new password,
//                                                     shown once
//   velastra-server revoke-till BRANCH CODE [CONNINFO]
//                                                     a stolen till: its login can no longer
//                                                     connect and its sessions are ended
//   velastra-server list-tills [CONNINFO]             every till, its last contact and push
//
// CONNINFO is a libpq connection string ("host=... dbname=..."); without it libpq's
// environment (PGHOST, PGDATABASE, ...) is used. Run it as the database's owner.
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sync/pg_connection.h"
#include "sync/server_schema.h"

namespace {

int usage() {
    std::cerr << "usage: velastra-server setup [CONNINFO]\n"
                 "       velastra-server add-branch CODE NAME [CONNINFO]\n"
                 "       velastra-server add-till BRANCH CODE [--catalogue] [CONNINFO]\n"
                 "       velastra-server add-owner ACCOUNT [CONNINFO]\n"
                 "       velastra-server free-till BRANCH CODE [CONNINFO]\n"
                 "       velastra-server revoke-till BRANCH CODE [CONNINFO]\n"
                 "       velastra-server list-tills [CONNINFO]\n";
    return 2;
}

// One line per till: what the operator needs to replace one or to find one that fell silent.
void printTills(std::ostream& out, const std::vector<velastra::sync::TillListing>& tills) {
    if (tills.empty()) {
        out << "No till yet: add one with add-till.\n";
        return;
    }
    for (const velastra::sync::TillListing& till : tills) {
        out << "branch " << till.branch << "  till " << till.code << "  account " << till.account
            << "  " << (till.claimed ? "claimed" : "free") << (till.canLogin ? "" : ", revoked")
            << "  last contact " << (till.lastContact.empty() ? "never" : till.lastContact)
            << "  last push "
            << (till.lastPush.empty()
                    ? "none"
                    : till.lastPush + " (push " + std::to_string(till.pushes) + ")")
            << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velastra::sync;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return usage();
    }
    bool catalogue = false;
    if (args[0] == "add-till" && args.size() >= 4 && args[3] == "--catalogue") {
        catalogue = true;
        args.erase(args.begin() + 3);
    }
    // The words each command takes before its optional connection string.
    const std::string& command = args[0];
    const std::size_t words = command == "setup" || command == "list-tills" ? 1
                              : command == "add-branch" || command == "add-till" ||
                                      command == "free-till" || command == "revoke-till"
                                  ? 3
                              : command == "add-owner" ? 2
                                                       : 0;
    if (words == 0 || args.size() < words || args.size() > words + 1) {
        return usage();
    }
    try {
        PgConnection db({{"dbname", args.size() > words ? args[words] : std::string()},
                         {"application_name", "velastra-server"}},
                        true);
        if (command == "setup") {
            createOrUpgradeSchema(db);
            std::cout << "The server's schema is at version " << serverSchemaVersion(db) << ".\n";
        } else if (command == "add-branch") {
            addBranch(db, args[1], args[2]);
            std::cout << "Branch " << args[1] << " (" << args[2] << ") added.\n";
        } else if (command == "add-till") {
            const TillAccount till = addTill(db, args[1], args[2], catalogue);
            std::cout << "Till " << args[2] << " of branch " << args[1] << " added"
                      << (catalogue ? ", editing the chain's catalogue and users" : "")
                      << ".\nIts account: " << till.account << "\nIts password (shown once):\n"
                      << till.password << "\n";
        } else if (command == "free-till") {
            const std::optional<std::string> password = freeTill(db, args[1], args[2]);
            std::cout << "Till " << args[2] << " of branch " << args[1]
                      << " is free: the next computer linked with its code takes it.\n";
            if (password) {
                std::cout << "Its login may connect again. Its new password (shown once):\n"
                          << *password << "\n";
            }
        } else if (command == "revoke-till") {
            revokeTill(db, args[1], args[2]);
            std::cout << "Till " << args[2] << " of branch " << args[1]
                      << " is revoked: its login can no longer connect. free-till gives it a "
                         "new password for a new computer.\n";
        } else if (command == "list-tills") {
            printTills(std::cout, listTills(db));
        } else {
            const std::string password = addOwner(db, args[1]);
            std::cout << "Owner account " << args[1] << " created. Its password (shown once):\n"
                      << password << "\n";
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "velastra-server: " << error.what() << "\n";
        return 1;
    }
}
