// A till's exchange alone, as a program of its own, so that a test can kill it (SIGKILL) at any
// moment of a push or a pull: `sync_till FOLDER DATABASE CODE` opens the boxes in FOLDER and
// syncs with the test's server until a whole cycle sends and receives nothing, then prints
// "done". The till must be linked already.

#include <QCoreApplication>

#include <iostream>

#include <QDir>

#include "common/box_names.h"
#include "common/shop.h"
#include "server_fixture.h"
#include "sync/pg_connection.h"
#include "sync/server_link.h"
#include "sync/sync_cycle.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::cerr << "usage: sync_till FOLDER DATABASE CODE\n";
        return 2;
    }
    using namespace velastra;
    try {
        Shop shop(QString::fromLocal8Bit(argv[1]));
        for (const char* name : boxes::kStartupOrder) {
            shop.store().open(name);
        }
        // As the till's own login, with the password its link keeps beside its boxes.
        const std::optional<sync::ServerLink> link = sync::readServerLink(shop);
        auto options = test::serverOptions(argv[2]);
        options[2].second = link ? link->user.toStdString() : std::string();
        std::erase_if(options, [](const auto& option) { return option.first == "password"; });
        options.emplace_back("passfile", QDir(argv[1]).filePath("server.pgpass").toStdString());
        sync::PgConnection connection(options);
        for (;;) {
            const sync::CycleResult result = sync::syncOnce(shop, connection, argv[3]);
            std::cout << "sent " << result.sent << " received " << result.received << std::endl;
            if (result.sent == 0 && result.received == 0) {
                break;
            }
        }
        shop.store().closeAll();
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    std::cout << "done" << std::endl;
    return 0;
}
