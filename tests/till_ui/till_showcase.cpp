// till_showcase: the application's window on a stocked till with a few items in the cart,
// for looking at it (for example under Xvfb with a screenshot). Its data lives in a temporary
// directory removed on exit. The till is opened from the home card, with the real print dialog.
//
//   till_showcase [--width N] [--dialog] [--seconds N]
//
// --dialog leaves the sell-choice dialog of one product open. Prints "ready" when the window
// shows what was asked for, and quits after --seconds (60 unless given).
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "accounts/auth.h"
#include "common/labels.h"
#include "products/products_repo.h"
#include "shell/frame/icons.h"
#include "shell/frame/main_window.h"
#include "shell/frame/theme.h"
#include "shell/module_card.h"
#include "shell/modules.h"
#include "shell/pharma_home.h"
#include "shell/startup.h"
#include "till/ui/product_grid_view.h"

namespace {

using namespace velastra;

// In the table below priceBox and unitsPerBox are zero together, for products that have no box
// price.
struct Stocked {
    const char* name;
    qint64 stock;
    double priceUnit;
    double priceBox;
    qint64 unitsPerBox;
};

// Needs the store open and the user created. main taps tiles by these very names, and "Vender
// Caixa" needs a row with a box price, so changes here have to be matched there.
void stockTheShop(const QString& userId) {
    const Stocked products[] = {
        {"Paracetamol 500mg", 240, 5.0, 90.0, 20},
        {"Amoxicilina 500mg cápsulas", 60, 12.5, 240.0, 20},
        {"Ibuprofeno 400mg", 3, 7.25, 130.0, 20},
        {"Soro de Reidratação Oral (saqueta)", 80, 25.0, 480.0, 20},
        {"Vitamina C 1000mg efervescente", 0, 150.0, 0.0, 0},
        {"Cotrimoxazol 480mg", 150, 3.5, 65.0, 20},
        {"Xarope para a tosse 100ml", 12, 185.0, 0.0, 0},
        {"Luvas de látex (par)", 200, 10.0, 450.0, 50},
        {"Metformina 850mg", 90, 6.0, 160.0, 30},
        {"Omeprazol 20mg", 45, 8.0, 210.0, 28},
        {"Benuron 500mg", 25, 12.5, 100.0, 10},
        {"Brufen 400mg", 1, 7.0, 0.0, 0},
        {"Aspirina 100mg", 0, 4.0, 0.0, 0},
        {"Artemeter + Lumefantrina 20/120mg (Coartem)", 36, 45.0, 0.0, 0},
        {"Gaze esterilizada 10x10", 70, 2.5, 95.0, 50},
        {"Álcool etílico 70% 250ml", 18, 95.0, 0.0, 0},
        {"Ferro + Ácido Fólico", 120, 1.5, 42.0, 30},
        {"Loratadina 10mg", 40, 5.5, 50.0, 10},
        {"Salbutamol inalador", 6, 320.0, 0.0, 0},
        {"Preservativos (caixa de 3)", 55, 30.0, 0.0, 0},
        {"Diclofenac gel 50g", 9, 140.0, 0.0, 0},
        {"Amlodipina 5mg", 84, 4.0, 110.0, 30},
        {"Clorexidina colutório", 0, 210.0, 0.0, 0},
        {"Zinco 20mg", 64, 2.0, 55.0, 30},
    };
    for (const Stocked& p : products) {
        ProductsRepo::create(QString::fromUtf8(p.name), p.stock, QDate(2026, 12, 31), p.priceUnit,
                             p.priceBox, p.unitsPerBox, userId);
    }
}

// Searches the whole window, and gives null as long as the till has not been opened.
ProductGridView* gridOf(QWidget* window) {
    return window->findChild<ProductGridView*>();
}

// Taps the tile of `name` and, when the dialog opens, presses `choice`; an empty choice
// leaves the dialog open.
void tap(QWidget* window, const QString& name, const QString& choice) {
    // The grid is used straight away, so the till must be open before a tap.
    ProductGridView* grid = gridOf(window);
    QAbstractItemModel* model = grid->model();
    // The tile's text must equal the name exactly, and the first match is the one tapped.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data().toString() != name) {
            continue;
        }
        if (!choice.isEmpty()) {
            // Set up before the click, because the click may not return until the dialog it opens
            // is closed. If no dialog is open after 50 ms the cast gives null and nothing is
            // pressed. The choice is captured by value, as the timer can fire after tap has
            // returned.
            QTimer::singleShot(50, [choice] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    for (auto* button : dialog->findChildren<QPushButton*>()) {
                        if (button->text() == choice) {
                            QTest::mouseClick(button, Qt::LeftButton);
                        }
                    }
                }
            });
        }
        // visualRect is in the viewport's coordinates, so the click goes to the viewport, and the
        // tile has to be in view.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
        return;
    }
    std::fprintf(stderr, "no tile %s\n", qPrintable(name));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int width = 1280;
    int seconds = 60;
    bool dialog = false;
    const QStringList args = QApplication::arguments();
    // An option that takes a value counts only if something follows it, so a trailing --width is
    // passed over. With "--width 1024 --dialog", ++i consumes the 1024 and the loop goes on at
    // --dialog.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == "--width" && i + 1 < args.size()) {
            width = args[++i].toInt();
        } else if (args[i] == "--seconds" && i + 1 < args.size()) {
            seconds = args[++i].toInt();
        } else if (args[i] == "--dialog") {
            dialog = true;
        }
    }
    ui::registerIconFont();
    ui::applyTheme(app);

    // Declared before the window, so it is destroyed after it, and the directory goes once the
    // window is gone.
    QTemporaryDir data;
    // The order is needed: the user and the products go into the open store, and each product is
    // created with ana's id.
    openStore(data.path() + "/Velastra");
    const QString ana =
        Auth::createUser("Ana Tembe", "pw", QString::fromLatin1(kRoleCashier), "ana");
    Auth::setCurrentUser(ana);
    stockTheShop(ana);

    ui::MainWindow window(std::make_unique<PharmaHome>(platformServices()));
    window.resize(width, 800);
    window.move(0, 0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fputs("the window was not exposed\n", stderr);
    }
    for (ModuleCard* card : window.findChildren<ModuleCard*>()) {
        // The till is opened as a user would, by its card. Without this step there is no grid for
        // the taps below.
        if (card->title() == "Caixa (POS)") {
            QTest::mouseClick(card, Qt::LeftButton);
        }
    }

    // At the prices above the cart comes to 100 + 2 × 5 + 7 + 45 = 162, which the 200 typed in
    // below covers with 38 left over.
    tap(&window, "Benuron 500mg", "Vender Caixa");
    tap(&window, "Paracetamol 500mg", "Vender Unidade");
    tap(&window, "Paracetamol 500mg", "Vender Unidade");
    tap(&window, "Brufen 400mg", "Vender Unidade");
    tap(&window, "Artemeter + Lumefantrina 20/120mg (Coartem)", "Vender Unidade");
    for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        // The field is found by its accessible name, so a change to that wording leaves it empty
        // without an error.
        if (edit->accessibleName() == "Valor Recebido (MZN)") {
            QTest::keyClicks(edit, "200");
        }
    }
    // The time counts from here and not from "ready", and is turned into milliseconds.
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    QTimer::singleShot(300, [&window, dialog] {
        std::puts("ready");
        // Output into a pipe is buffered, so without the flush a script waiting for the word would
        // not see it until exit.
        std::fflush(stdout);
        if (dialog) {
            // An empty choice sets no timer to press a button, so the dialog stays open until
            // someone answers it or the program quits.
            tap(&window, "Amoxicilina 500mg cápsulas", QString());
        }
    });
    return app.exec();
}
