// reports_showcase: the reports screen of a shop with a day of sales, low stock and expiring
// products, opened from the home card, for looking at it under Xvfb.
//
//   reports_showcase [--tab N] [--shot file.png]
//
// With --shot the window is saved to that file and the program quits; otherwise it stays
// open for 60 seconds. Its data lives in a temporary directory removed on exit.
#include <QApplication>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "accounts/auth.h"
#include "common/labels.h"
#include "products/products_repo.h"
#include "reports/ui/reports_screen.h"
#include "shell/frame/icons.h"
#include "shell/frame/main_window.h"
#include "shell/frame/theme.h"
#include "shell/module_card.h"
#include "shell/modules.h"
#include "shell/pharma_home.h"
#include "shell/startup.h"
#include "till/sales_repo.h"

namespace {

using namespace velastra;

// Expiry dates are counted from today, so the shop looks the same on whatever day it is run. A
// `daysLeft` of -3 gives a product that expired three days ago, 0 one that expires today.
void stockTheShop(const QString& userId) {
    const QDate today = QDate::currentDate();
    struct Stocked {
        const char* name;
        qint64 stock;
        qint64 daysLeft;
    };
    const Stocked products[] = {
        {"Paracetamol 500mg", 240, 400}, {"Ibuprofeno 400mg", 3, 200},
        {"Brufen 400mg", 1, 12},         {"Aspirina 100mg", 0, -3},
        {"Amoxicilina 500mg", 60, -20},  {"Salbutamol inalador", 5, 0},
        {"Loratadina 10mg", 40, 25},
    };
    for (const Stocked& p : products) {
        ProductsRepo::create(QString::fromUtf8(p.name), p.stock, today.addDays(p.daysLeft), 10.0,
                             0.0, 0, userId);
    }
}

// Each sale has one line, and its line total is also passed as both amounts of the sale: 5.0 x 4
// gives 20.0 three times, with 0.0 as the last amount.
void sell(const QString& userId) {
    const struct {
        const char* pay;
        double price;
        int qty;
    } sales[] = {{"dinheiro", 5.0, 4},
                 {"mpesa", 45.0, 1},
                 {"cartao", 320.0, 1},
                 {"mpesa", 12.5, 2},
                 {"dinheiro", 7.25, 6}};
    for (const auto& s : sales) {
        store::Record item;
        item.set("productId", "p_demo");
        item.set("name", "Paracetamol 500mg");
        item.set("price", s.price);
        item.set("qty", s.qty);
        item.set("lineTotal", s.price * s.qty);
        SalesRepo::createSale(store::ValueList{store::Value(item)}, QString::fromUtf8(s.pay),
                              userId, s.price * s.qty, s.price * s.qty, 0.0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int tab = 0;
    QString shot;
    const QStringList args = QApplication::arguments();
    // Starts at 1 to skip the program's name. A flag given last, with no value after it, fails
    // both tests and is ignored.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == "--tab" && i + 1 < args.size()) {
            // The increment steps over the value. Text that is not a number becomes 0, the first
            // tab.
            tab = args[++i].toInt();
        } else if (args[i] == "--shot" && i + 1 < args.size()) {
            shot = args[++i];
        }
    }
    ui::registerIconFont();
    ui::applyTheme(app);

    QTemporaryDir data;
    // Comes before the user, the products and the sales are made: those calls are given no shop
    // and work on the store opened here.
    openStore(data.path() + "/Velastra");
    const QString ana =
        Auth::createUser("Ana Tembe", "pw", QString::fromLatin1(kRoleCashier), "ana");
    Auth::setCurrentUser(ana);
    stockTheShop(ana);
    sell(ana);

    ui::MainWindow window(std::make_unique<PharmaHome>(platformServices()));
    window.resize(1100, 760);
    window.move(0, 0);
    window.show();
    // A window that is not exposed only earns a message; the timers below still run.
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fputs("the window was not exposed\n", stderr);
    }
    for (ModuleCard* card : window.findChildren<ModuleCard*>()) {
        if (card->title() == "Relatórios") {
            QTest::mouseClick(card, Qt::LeftButton);
        }
    }
    // The delay gives the clicked card time to open its screen. If no reports screen is found, the
    // tab step is skipped and the picture shows whatever is open.
    QTimer::singleShot(500, [&window, &app, tab, shot] {
        if (auto* screen = window.findChild<ReportsScreen*>(); screen && screen->tabBar()) {
            screen->tabBar()->setCurrentIndex(tab);
        }
        // A second wait lets the chosen tab be drawn before the grab, about 800 ms after the event
        // loop starts.
        QTimer::singleShot(300, [&window, &app, shot] {
            if (!shot.isEmpty()) {
                window.grab().save(shot);
                app.quit();
            }
        });
    });
    // This limit also holds with --shot.
    QTimer::singleShot(60'000, &app, &QApplication::quit);
    return app.exec();
}
