#include "off_thread.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QThread>

#include <exception>
#include <memory>

namespace velastra {

void runOffThread(QWidget* parent, const QString& label, const std::function<void()>& work) {
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // The window takes no input meanwhile but goes on painting. The dialog is not modal, so
    // that it is never taken for the question that a flow asks next.
    const QPointer<QWidget> window = parent != nullptr ? parent->window() : nullptr;
    if (window) {
        window->setEnabled(false);
    }
    const auto enable = qScopeGuard([window] {
        if (window) {
            window->setEnabled(true);
        }
    });
    QProgressDialog progress(label, QString(), 0, 0, window);
    progress.setWindowModality(Qt::NonModal);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(0);
    // Closing the dialog would not stop the work.
    progress.setWindowFlag(Qt::WindowCloseButtonHint, false);
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    progress.show();
    loop.exec();
    thread->wait();
    progress.hide();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace velastra
