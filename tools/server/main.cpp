// velastra-server: prepares a PostgreSQL database as a shop's server.
//
//   velastra-server setup [CONNINFO]             create or upgrade the schema
//   velastra-server add-till ACCOUNT [CONNINFO]  a login for a till; its password is shown once
//
// CONNINFO is a libpq connection string ("host=... dbname=..."); without it libpq's
// environment (PGHOST, PGDATABASE, ...) is used. Run it as the database's owner.
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cloud/pg_connection.h"
#include "cloud/server_schema.h"

namespace {

int usage() {
    std::cerr << "usage: velastra-server setup [CONNINFO]\n"
                 "       velastra-server add-till ACCOUNT [CONNINFO]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velastra::sync;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return usage();
    }
    try {
        const std::string& command = args[0];
        const auto connect = [&](std::size_t at) {
            return std::make_unique<PgConnection>(
                std::vector<std::pair<std::string, std::string>>{
                    {"dbname", at < args.size() ? args[at] : std::string()},
                    {"application_name", "velastra-server"}},
                true);
        };
        if (command == "setup" && args.size() <= 2) {
            auto db = connect(1);
            createOrUpgradeSchema(*db);
            std::cout << "The server's schema is at version " << serverSchemaVersion(*db) << ".\n";
            return 0;
        }
        if (command == "add-till" && (args.size() == 2 || args.size() == 3)) {
            auto db = connect(2);
            const std::string password = addTillAccount(*db, args[1]);
            std::cout << "Till account " << args[1] << " created. Its password (shown once):\n"
                      << password << "\n";
            return 0;
        }
        return usage();
    } catch (const std::exception& error) {
        std::cerr << "velastra-server: " << error.what() << "\n";
        return 1;
    }
}
