// The tills' exchange reports back through the event loop, so the tests run inside an
// application; one with widgets, for the screens that read the server.
#include <QApplication>

#include <gtest/gtest.h>

#include "server_fixture.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Takes the test server's password out of the environment before any till connects.
    velastra::test::serverOptions("postgres");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
