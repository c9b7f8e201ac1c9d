/*
 * Wraps event delivery in a try block, so that an exception leaving a handler becomes a console
 * line and a message in each main window.
 */
#include "guarded_application.h"

#include <exception>
#include <iostream>

#include "common/repo_error.h"
#include "main_window.h"
#include "message_bar.h"

namespace velastra::ui {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        reportUncaught(errorText(error));
    } catch (...) {
        reportUncaught(QStringLiteral("unknown error"));
    }
    // Reached only after an exception: the event is reported as not handled.
    return false;
}

void GuardedApplication::reportUncaught(const QString& what) {
    std::cerr << "Uncaught error: " << what.toStdString() << '\n';
    const QString message = QStringLiteral("Erro inesperado: ") + what;
    // While no MainWindow exists, the console line is the only trace of the error.
    for (QWidget* top : topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(top)) {
            window->messageBar()->show(message);
        }
    }
}

}  // namespace velastra::ui
