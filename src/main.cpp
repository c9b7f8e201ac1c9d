/*
 * Sets up the process and the application object, then hands over to runApplication, whose result
 * becomes the exit code.
 */
#include "shell/startup.h"
#include "ui/guarded_application.h"

int main(int argc, char* argv[]) {
    velastra::returnLargeBuffersWhenFreed();
    velastra::ui::GuardedApplication app(argc, argv);
    return velastra::runApplication(app);
}
