/*
 * Plays a fixed table of scenes against the application's window and saves pictures along the way.
 * takeEveryScene walks the table, signs in when the user changes and goes back to the start before
 * each scene; the scene then opens a card, finds buttons and fields by their Portuguese labels,
 * and works them with simulated clicks and keys. The scenes share one store, so their order
 * matters: the till scene makes a real sale, which the reports scene later voids as the newest
 * one. Dialogs shown through saveDialog are rejected after their picture and leave the store as it
 * was.
 */
#include "scenes.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <cstdio>
#include <optional>

#include "accounts/auth.h"
#include "common/clock.h"
#include "common/record_access.h"
#include "products/expiry.h"
#include "products/products_repo.h"
#include "products/ui/product_picker.h"
#include "products/ui/product_row_delegate.h"
#include "products/ui/products_screen.h"
#include "products_ui/screen_driver.h"
#include "reports/ui/reports_screen.h"
#include "showcase.h"
#include "support/test_app.h"
#include "till/ui/product_grid_view.h"

namespace velastra::showcase {
namespace {

using test::button;
using test::click;
using test::field;

// --- What a person does on a screen ---------------------------------------------------------

void typeIn(QWidget* root, const QString& label, const QString& text) {
    // When no field has this label nothing is typed and the scene goes on. Text is added to what
    // the field already holds, so a second search needs clearField first.
    if (QLineEdit* edit = field(root, label)) {
        edit->setFocus();
        // Qt Test types ASCII keys only: accented names are pasted, as a person might.
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(edit, c.toLatin1());
            } else {
                edit->insert(QString(c));
            }
        }
    }
}

void clearField(QWidget* root, const QString& label) {
    if (QLineEdit* edit = field(root, label)) {
        edit->clear();
    }
}

// Searches the till for `name` and taps its tile; when the sell-choice dialog opens, presses
// `choice` ("Vender Unidade" or "Vender Caixa").
void sellFromTill(Showcase& show, const QString& name, const QString& choice) {
    // The till must be on show: its grid is looked up afresh and used at once.
    typeIn(show.screen(), QStringLiteral("Pesquisar produto"), name);
    auto* grid = show.screen()->findChild<ProductGridView*>();
    QAbstractItemModel* model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // The whole name is compared, since a search can also leave products whose names merely
        // contain the text.
        if (index.data().toString() == name) {
            // A product that cannot be sold by the box goes in without a question.
            if (!choice.isEmpty()) {
                // Set before the click, because a modal dialog runs its own event loop and the
                // click does not return until it closes. `choice` is captured by copy for that
                // later call.
                test::whenDialogOpens([choice](QDialog* dialog) { click(button(dialog, choice)); });
            }
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(index).center());
            // One tap is one sale line, and the tap may change the model, so the loop does not go
            // on over it.
            break;
        }
    }
    clearField(show.screen(), QStringLiteral("Pesquisar produto"));
    Showcase::settle();
}

// Unlike sellFromTill, this taps the first tile found and leaves both the dialog and the search
// text to the caller: till() answers the first through saveDialog and clears the second
// afterwards.
void clickTile(Showcase& show, const QString& name) {
    typeIn(show.screen(), QStringLiteral("Pesquisar produto"), name);
    auto* grid = show.screen()->findChild<ProductGridView*>();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(0, 0)).center());
}

// A product that can be sold by the box twice over, and one sold by the unit only.
struct TillPicks {
    Record boxed;
    Record single;
};

// Takes the first product that fits each role in a single pass and stops once both are found; with
// either one lacking the result is empty, never half filled.
std::optional<TillPicks> pickTillProducts(Shop& shop) {
    std::optional<Record> boxed;
    std::optional<Record> single;
    const QDate today = clock::now().date();
    for (const Record& product : ProductsRepo::list(shop)) {
        // A cashier may not sell expired medicine.
        if (expiryState(product, today, 0) == ExpiryState::Expired) {
            continue;
        }
        const qint64 stock = fieldWhole(product, "stock");
        const qint64 perBox = fieldWhole(product, "unitsPerBox");
        // Stock for two boxes covers the box and the single unit that till() sells: with 10 units
        // per box it asks for 20 and the cart takes 11. A box price is needed too, as the total is
        // worked out from it.
        if (!boxed && perBox > 0 && fieldReal(product, "priceBox") > 0 && stock >= 2 * perBox) {
            boxed = product;
        } else if (!single && perBox == 0 && stock >= 5) {
            // No units per box means no sell-choice dialog, which is why till() passes an empty
            // choice for this one. It is sold twice, so a stock of 5 is enough.
            single = product;
        }
        if (boxed && single) {
            return TillPicks{*boxed, *single};
        }
    }
    return std::nullopt;
}

// Presses a button of the first product row of the products screen.
void pressRowButton(ProductsScreen* screen, ProductRowDelegate::Button button) {
    // The buttons belong to the row's delegate and are not child widgets, so the click goes to the
    // list's viewport at the place the delegate computes for them.
    QListView* list = screen->list();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      ProductRowDelegate::buttonRect(row, button).center());
}

void clickTab(ReportsScreen* reports, int index) {
    QTabBar* tabs = reports->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

// --- The scenes ------------------------------------------------------------------------------

void signInScreen(Showcase& show) {
    show.save(QStringLiteral("sign-in"));
}

void home(Showcase& show) {
    // The role goes into the picture's name, which tells apart the home screens of the different
    // users.
    const std::optional<Record> user = Auth::currentUser(show.shop());
    show.save(QStringLiteral("home-") + (user ? fieldText(*user, userfield::kRole) : "nobody"));
}

void userManagement(Showcase& show) {
    click(button(show.screen(), QStringLiteral("Utilizadores")));
    Showcase::settle();
    show.save(QStringLiteral("users"));
    // The dialog is rejected after its picture, so no user is added, and the password reset below
    // is dismissed in the same way.
    show.saveDialog(QStringLiteral("users-new"),
                    [&show] { click(button(show.screen(), QStringLiteral("Adicionar"))); });
    show.saveDialog(QStringLiteral("users-reset-password"),
                    [&show] { click(button(show.screen(), QStringLiteral("Resetar senha"))); });
}

void products(Showcase& show) {
    show.openCard(QStringLiteral("Produtos & Stock"));
    // Kept for the whole scene: the dialogs open over this screen and do not replace it.
    auto* screen = show.visible<ProductsScreen>();
    show.save(QStringLiteral("products"));
    show.saveDialog(QStringLiteral("products-new"), [screen] {
        test::chooseFromMenu(screen->addMenuButton(), QStringLiteral("Adicionar Produto"));
    });
    // The search stays in place for the next two dialogs, so Edit and Remove act on the first
    // product it finds.
    typeIn(screen, QStringLiteral("Pesquisar por nome"), QStringLiteral("amox"));
    show.save(QStringLiteral("products-search"));
    show.saveDialog(QStringLiteral("products-edit"),
                    [screen] { pressRowButton(screen, ProductRowDelegate::Button::Edit); });
    // Rejecting the question keeps the product in the store for the scenes that follow.
    show.saveDialog(QStringLiteral("products-remove"),
                    [screen] { pressRowButton(screen, ProductRowDelegate::Button::Remove); });
    show.saveDialog(QStringLiteral("products-import-text"), [screen] {
        test::chooseFromMenu(screen->addMenuButton(), QStringLiteral("Importar de Texto"));
    });
}

void stockMovements(Showcase& show) {
    show.openCard(QStringLiteral("Movimentos de Stock"));
    show.save(QStringLiteral("stock-movements"));
    show.saveDialog(
        QStringLiteral("stock-movements-add"),
        [&show] { click(button(show.screen(), QStringLiteral("Adicionar Stock"))); },
        [](QDialog* dialog) {
            // The product is picked before the quantity is typed, so the picture shows a filled
            // form; no movement is recorded, as saveDialog rejects it.
            if (auto* product = dialog->findChild<ProductPicker*>()) {
                product->choose(1);
            }
            typeIn(dialog, QStringLiteral("Quantidade a adicionar"), QStringLiteral("48"));
        });
    show.saveDialog(
        QStringLiteral("stock-movements-write-off"),
        [&show] { click(button(show.screen(), QStringLiteral("Abater Stock"))); },
        [](QDialog* dialog) {
            if (auto* product = dialog->findChild<ProductPicker*>()) {
                product->choose(2);
            }
            typeIn(dialog, QStringLiteral("Quantidade a abater"), QStringLiteral("3"));
            // Found by object name, since a combo box is not among the line edits that typeIn
            // reaches by label.
            if (auto* reason = dialog->findChild<QComboBox*>(QStringLiteral("writeOffReason"))) {
                reason->setCurrentIndex(1);
            }
        });
}

void expenses(Showcase& show) {
    show.openCard(QStringLiteral("Despesas"));
    show.save(QStringLiteral("expenses"));
    show.saveDialog(
        QStringLiteral("expenses-new"),
        [&show] { click(button(show.screen(), QStringLiteral("Nova Despesa"))); },
        [](QDialog* dialog) {
            typeIn(dialog, QStringLiteral("Descrição"), QStringLiteral("Conta de electricidade"));
            typeIn(dialog, QStringLiteral("Valor (MZN)"), QStringLiteral("1850.50"));
        });
}

void till(Showcase& show) {
    // Picked from the shop's own data, so the scene does not depend on particular product names.
    // Without a fitting pair it ends before the till opens, and no sale or receipt is made.
    const std::optional<TillPicks> picks = pickTillProducts(show.shop());
    if (!picks) {
        std::fputs("no product fits the till scene\n", stderr);
        return;
    }
    const QString boxed = fieldText(picks->boxed, "name");
    const QString single = fieldText(picks->single, "name");
    show.openCard(QStringLiteral("Caixa (POS)"));
    show.save(QStringLiteral("till-empty"));
    // The cart ends up with one box and one unit of the first product and two units of the second;
    // the total below repeats this sum and must change along with these calls.
    sellFromTill(show, boxed, QStringLiteral("Vender Caixa"));
    sellFromTill(show, boxed, QStringLiteral("Vender Unidade"));
    sellFromTill(show, single, QString());
    sellFromTill(show, single, QString());
    show.save(QStringLiteral("till-cart"));
    // A third tap on the boxed product only shows the question; its rejection leaves the cart, and
    // so the total, unchanged.
    show.saveDialog(QStringLiteral("till-sell-choice"), [&show, boxed] { clickTile(show, boxed); });
    clearField(show.screen(), QStringLiteral("Pesquisar produto"));

    const double total = fieldReal(picks->boxed, "priceBox") +
                         fieldReal(picks->boxed, "priceUnit") +
                         2 * fieldReal(picks->single, "priceUnit");
    // Rounds up to a whole hundred with at least 1 left over, so that there is change to show: a
    // total of 350 gives 400, and 400 gives 500 because (400 + 1) / 100 is rounded up to 5.
    const double received = std::ceil((total + 1) / 100) * 100;
    // Typed the way the shop writes money, with a comma before the cents.
    typeIn(show.screen(), QStringLiteral("Valor Recebido (MZN)"),
           QString::number(received, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
    show.save(QStringLiteral("till-cash-change"));
    click(button(show.screen(), QStringLiteral("Finalizar Venda")));
    show.save(QStringLiteral("till-sold"));
    // The print service set up in main writes receipt.pdf in place of a print dialog; save() has
    // let queued work run before it is read here.
    show.savePdfPages(QStringLiteral("receipt"), QStringLiteral("receipt.pdf"));
}

// Voids the newest sale (the till scene's) through its details, as an administrator does, then
// shows its details and its receipt printed again.
void voidNewestSale(Showcase& show, ReportsScreen* screen) {
    clickTab(screen, 0);
    // Two dialogs are nested: the handler for the details sets the one for the reason just before
    // pressing the button that opens it. Both must be in place before their clicks, since each
    // click waits for its dialog.
    test::whenDialogOpens([](QDialog* details) {
        test::whenDialogOpens([](QDialog* ask) {
            typeIn(ask, QStringLiteral("Motivo"), QStringLiteral("Venda registada por engano"));
            Showcase::settle();
            click(button(ask, QStringLiteral("Anular")));
        });
        click(button(details, QStringLiteral("Anular Venda")));
    });
    click(button(screen->tabContent(), QStringLiteral("Ver detalhes")));
    Showcase::settle(300);
    show.save(QStringLiteral("reports-after-void"));
    show.saveDialog(QStringLiteral("reports-voided-sale-details"), [screen] {
        click(button(screen->tabContent(), QStringLiteral("Ver detalhes")));
    });
    // Printing again overwrites receipt.pdf, so the first receipt's pages must already have been
    // turned into pictures by then.
    test::whenDialogOpens(
        [](QDialog* details) { click(button(details, QStringLiteral("Imprimir"))); });
    click(button(screen->tabContent(), QStringLiteral("Ver detalhes")));
    Showcase::settle();
    show.savePdfPages(QStringLiteral("receipt-voided"), QStringLiteral("receipt.pdf"));
}

void choosePeriod(ReportsScreen* screen, int index) {
    QComboBox* choice = screen->periodChoice();
    choice->setCurrentIndex(index);
    // Setting the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so it is emitted by hand.
    emit choice->activated(index);
    Showcase::settle();
}

// The period choice open, this month's and last month's figures with their chart, the best
// sellers, the two dates of another period, and the month's CSV files.
void periods(Showcase& show, ReportsScreen* screen) {
    QComboBox* choice = screen->periodChoice();
    choice->showPopup();
    Showcase::settle(300);
    // The open list is a window of its own and would be missing from a picture of the main window.
    show.save(QStringLiteral("reports-period-choice"), choice->view()->window());
    choice->hidePopup();
    choosePeriod(screen, 3);
    show.save(QStringLiteral("reports-this-month"));
    clickTab(screen, 3);
    show.save(QStringLiteral("reports-this-month-best-sellers"));
    choosePeriod(screen, 4);
    show.save(QStringLiteral("reports-last-month"));
    // Emitted without choosePeriod, because the click-like call has to happen inside saveDialog,
    // once the handler for the dates dialog is set.
    show.saveDialog(QStringLiteral("reports-other-period"),
                    [screen] { emit screen->periodChoice()->activated(5); });
    // Returns to this month first, so that the CSV files cover it and not last month.
    choosePeriod(screen, 3);
    click(button(screen, QStringLiteral("Exportar CSV")));
}

void reports(Showcase& show) {
    show.openCard(QStringLiteral("Relatórios"));
    auto* screen = show.visible<ReportsScreen>();
    // Waits up to a minute while events keep running; pictures taken earlier would show a screen
    // still loading.
    if (!QTest::qWaitFor([screen] { return !screen->isLoading(); }, 60'000)) {
        std::fputs("the reports did not load\n", stderr);
        return;
    }
    show.save(QStringLiteral("reports-recent-sales"));
    clickTab(screen, 1);
    show.save(QStringLiteral("reports-low-stock"));
    clickTab(screen, 2);
    show.save(QStringLiteral("reports-expiry"));
    clickTab(screen, 0);
    show.saveDialog(QStringLiteral("reports-sale-details"), [screen] {
        click(button(screen->tabContent(), QStringLiteral("Ver detalhes")));
    });
    show.saveDialog(QStringLiteral("reports-shop"),
                    [screen] { click(button(screen, QStringLiteral("Loja"))); });
    show.saveDialog(QStringLiteral("reports-alerts"),
                    [screen] { click(button(screen, QStringLiteral("Alertas"))); });
    click(button(screen, QStringLiteral("PDF")));
    // Sorted by time with the newest first, so reports left in the folder by an earlier run are
    // passed over.
    const QStringList written =
        show.out().entryList({QStringLiteral("relatorio_*.pdf")}, QDir::Files, QDir::Time);
    if (written.isEmpty()) {
        std::fputs("no daily report was written\n", stderr);
        return;
    }
    show.savePdfPages(QStringLiteral("daily-report"), written.first());
    // Comes after the sale details and the daily report, which therefore show the sale before it
    // is voided.
    voidNewestSale(show, screen);
    periods(show, screen);
}

// Each scene starts on the home screen of its user (an empty name: signed out) and may leave
// the user anywhere; the next one goes back from there.
struct Scene {
    const char* username;
    void (*take)(Showcase&);
};

// Scenes of one user stand together to save sign-ins. The till must come before the reports, which
// is why "ana" signs in a second time at the end.
constexpr Scene kScenes[] = {
    {"", signInScreen},     {"ana", home},      {"ana", userManagement},
    {"ana", products},      {"benedito", home}, {"benedito", stockMovements},
    {"benedito", expenses}, {"celeste", home},  {"celeste", till},
    {"ana", reports},
};

}  // namespace

void takeEveryScene(Showcase& show) {
    // Starts empty, which differs even from the empty name, so the first scene also goes through
    // signInAs and ends any session still open.
    std::optional<QString> signedIn;
    for (const Scene& scene : kScenes) {
        const QString username = QString::fromLatin1(scene.username);
        if (signedIn != username) {
            show.signInAs(username);
            signedIn = username;
        }
        // Needed between two scenes of the same user, where no sign-in brings the window back.
        show.backToStart();
        scene.take(show);
    }
}

}  // namespace velastra::showcase
