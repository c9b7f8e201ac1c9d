#pragma once

#include <QApplication>

namespace velastra::ui {

// The application object with a last-resort guard at the event loop: an exception that a
// screen did not catch is printed on the console and shown in the window's message bar,
// and the program keeps running instead of ending mid-shift.
class GuardedApplication final : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void reportUncaught(const QString& what);
};

}  // namespace velastra::ui
