// The tills' exchange reports back through the event loop, so the tests run inside an
// application; one with widgets, for the screens that read the server.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
