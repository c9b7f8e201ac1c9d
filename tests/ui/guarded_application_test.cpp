/*
 * Clicks a button whose slot throws, twice, under a GuardedApplication, then checks that the event
 * loop still runs, that the message bar shows the first error and queues the second, and that both
 * were written to std::cerr. The slot throws a different exception type on each click, so one run
 * covers two ways of wording the message. The test needs the application object built in main,
 * because that object is the guard being tested.
 */
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <iostream>
#include <sstream>
#include <stdexcept>

#include "common/repo_error.h"
#include "ui/guarded_application.h"
#include "ui/main_window.h"
#include "ui/message_bar.h"
#include "ui/screen.h"

namespace velastra::ui {
namespace {

// A screen with a button whose action fails without catching anything.
class FailingScreen final : public Screen {
public:
    explicit FailingScreen(std::function<void()> action) : Screen(QStringLiteral("Teste")) {
        button = new QPushButton(QStringLiteral("Guardar"), this);
        body()->addWidget(button);
        connect(button, &QPushButton::clicked, this, std::move(action));
    }
    QPushButton* button;
};

}  // namespace

// The last-resort guard: an exception that leaves a slot ends nothing.
class GuardedApplicationTest final : public QObject {
    Q_OBJECT

private slots:
    void aThrowingSlotLeavesTheProgramRunning() {
        int attempts = 0;
        // The window takes ownership below, so this plain pointer is only for reaching the button
        // and is valid while the window lives.
        auto* screen = new FailingScreen([&attempts] {
            ++attempts;
            // The first click throws a standard exception, the second a RepoError, which is
            // reported with "Exception: " before its text.
            if (attempts == 1) {
                throw std::runtime_error("Cannot write /x/kv.box: No space left on device");
            }
            throw RepoError(QStringLiteral("Produto não encontrado."));
        });
        MainWindow window{std::unique_ptr<Screen>(screen)};
        window.show();

        std::ostringstream console;
        auto* old = std::cerr.rdbuf(console.rdbuf());
        QTest::mouseClick(screen->button, Qt::LeftButton);
        // The event loop goes on: later events are delivered and the button works again.
        bool later = false;
        QTimer::singleShot(0, [&later] { later = true; });
        QTRY_VERIFY(later);
        QTest::mouseClick(screen->button, Qt::LeftButton);
        std::cerr.rdbuf(old);

        QCOMPARE(attempts, 2);
        // The later error does not replace the one on show; it waits behind it.
        QCOMPARE(window.messageBar()->current(),
                 "Erro inesperado: Cannot write /x/kv.box: No space left on device");
        QCOMPARE(window.messageBar()->waiting(),
                 QStringList{"Erro inesperado: Exception: Produto não encontrado."});
        QCOMPARE(QString::fromStdString(console.str()),
                 "Uncaught error: Cannot write /x/kv.box: No space left on device\n"
                 "Uncaught error: Exception: Produto não encontrado.\n");
    }
};

}  // namespace velastra::ui

int main(int argc, char** argv) {
    velastra::ui::GuardedApplication app(argc, argv);
    velastra::ui::GuardedApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "guarded_application_test.moc"
