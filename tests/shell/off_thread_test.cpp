#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <stdexcept>

#include "shell/off_thread.h"

namespace velastra::test {

// Copies and restores run through runOffThread: their work must leave the window's thread
// free, the window shut to input meanwhile with the busy dialog shown, and a failure reach the
// flow that asked for it.
class OffThreadTest final : public QObject {
    Q_OBJECT

private slots:
    void theWorkRunsOnAnotherThreadWhileTheWindowWaits() {
        QWidget window;
        window.show();
        std::atomic<bool> looked{false};
        bool enabledMeanwhile = true;
        QString shownLabel;
        // Runs on the window's thread while the work is still going: proof that the window's
        // events go on being handled.
        QTimer::singleShot(0, &window, [&] {
            enabledMeanwhile = window.isEnabled();
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* busy = qobject_cast<QProgressDialog*>(top); busy && busy->isVisible()) {
                    shownLabel = busy->labelText();
                }
            }
            looked = true;
        });
        QThread* workThread = nullptr;
        runOffThread(&window, QStringLiteral("A copiar…"), [&] {
            workThread = QThread::currentThread();
            QElapsedTimer waited;
            waited.start();
            while (!looked && waited.elapsed() < 10'000) {
                QThread::msleep(1);
            }
        });
        QVERIFY(looked);
        QVERIFY(workThread != nullptr);
        QVERIFY(workThread != QThread::currentThread());
        QVERIFY(!enabledMeanwhile);
        QCOMPARE(shownLabel, QStringLiteral("A copiar…"));
        QVERIFY(window.isEnabled());
    }

    void aFailureOfTheWorkIsThrownAgainToTheCaller() {
        QWidget window;
        window.show();
        try {
            runOffThread(&window, QStringLiteral("A restaurar…"),
                         [] { throw std::runtime_error("Disco cheio"); });
            QFAIL("the failure was swallowed");
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Disco cheio"));
        }
        QVERIFY(window.isEnabled());
    }
};

}  // namespace velastra::test

QTEST_MAIN(velastra::test::OffThreadTest)
#include "off_thread_test.moc"
