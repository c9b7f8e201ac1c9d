/*
 * Creates the daily backup with the window as its owner, wires its failure report to the console
 * and the message bar, and leaves its pointer in the shop before starting it.
 */
#include "daily_copy_start.h"

#include <iostream>

#include "backup/daily_copy.h"
#include "backup_actions.h"
#include "common/shop.h"
#include "ui/main_window.h"
#include "ui/message_bar.h"

namespace velastra {

backup::DailyCopy* startDailyCopy(ui::MainWindow& window, Shop& shop) {
    auto* copy = new backup::DailyCopy(shop.store(), &window);
    // Connected before start(), so even an early failure is heard. An empty string means success.
    QObject::connect(
        copy, &backup::DailyCopy::finished, &window, [&window](const QString& failure) {
            if (failure.isEmpty()) {
                return;
            }
            std::cerr << "Daily backup failed: " << failure.toStdString() << '\n';
            window.messageBar()->show(QStringLiteral("Cópia de segurança automática falhou: ") +
                                      failure);
        });
    shop.part<DailyCopyOfShop>().copy = copy;
    // A program left open past midnight makes the new day's copy then.
    copy->repeatAtMidnight();
    copy->start();
    return copy;
}

}  // namespace velastra
