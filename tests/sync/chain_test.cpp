// A chain of pharmacies on one server: each branch's tills share the catalogue and the users
// and keep their branch's records; each till's login is refused by the server whatever is not
// its own; the owner's figures are summed by the server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

#include "accounts/auth.h"
#include "common/box_names.h"
#include "common/repo_error.h"
#include "common/shared_edits.h"
#include "expenses/expenses_repo.h"
#include "products/products_repo.h"
#include "recording_share_service.h"
#include "reports/period_figures.h"
#include "reports/report_figures.h"
#include "reports/ui/reports_screen.h"
#include "server_fixture.h"
#include "store/settings_keys.h"
#include "support/test_app.h"
#include "sync/server_chain_figures.h"
#include "sync/server_exchange.h"
#include "sync/server_schema.h"
#include "till/sale_void.h"
#include "till/sales_repo.h"

namespace velastra::test {
namespace {

// Adds to ServerTest what a chain needs: branch 2 beside the branch 1 that the tests find already
// there under the name Loja. The third argument of till(), as the first test shows, decides
// whether that till may edit the shared catalogue.
class Chain : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        sync::addBranch(*connect(), "2", "Matola");
    }

    // An owner's login; its password.
    std::string addOwner(const std::string& account) {
        // Roles belong to the whole PostgreSQL server and not to one database. The name is noted
        // before the role is made, so it stays on the list even if addOwner throws.
        _roles.push_back(account);
        return sync::addOwner(*connect(), account);
    }
    // Built from the database's name, because two databases on one server cannot each have a role
    // of the same name.
    std::string ownerAccount() const { return _database + "_dono"; }

    // Writes the setting and then notes it as a shared edit. In the first test Matola's own name
    // is instead written straight into the box before the till links, without this note.
    void setShopName(TestTill& till, const char* name) {
        till.shop().box(settings::kBox)->write(settings::kShopName, Value(name));
        noteSharedEdit(till.shop(), settings::kBox, {settings::kShopName});
    }
};

// A missing product gives -999999 and not 0, so that a product that never arrived cannot pass for
// one that arrived without stock.
qint64 stockAt(TestTill& till, const QString& productId) {
    const std::optional<Record> product = ProductsRepo::get(till.shop(), productId);
    return product ? fieldWhole(*product, "stock", 0) : -999999;
}

// Gives an empty string both when the name was never set and when the stored value is not text.
QString shopName(TestTill& till) {
    const std::optional<Value> name = till.shop().box(settings::kBox)->read(settings::kShopName);
    return name && name->isText() ? qs(name->text()) : QString();
}

// The tests compare the whole vector, so a sale too many fails them just as a missing one does.
std::vector<std::string> saleKeys(TestTill& till) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : boxContents(till.shop(), boxes::kSales)) {
        keys.push_back(key);
    }
    return keys;
}

// The head till fills the catalogue and syncs before the others link. Then both branches sell, and
// the test compares what each till holds. It ends with edits to the catalogue, refused at Matola
// and accepted at the head.
TEST_F(Chain, EachBranchKeepsItsOwnRecordsAndTextsAndSharesTheCatalogueAndTheUsers) {
    TestTill& head = till("A1", "1", true);
    TestTill& second = till("A2", "1", false);
    TestTill& matola = till("B1", "2", false);
    head.link();
    const QString product = head.addProduct("Paracetamol 500mg", 50);
    const QString dona = Auth::createFirstAdmin(head.shop(), "Dona", "senha-forte", "dona");
    setShopName(head, "Farmácia Baixa");
    head.sync();

    // Set up at its first start with its own texts: the first till of its branch gives them.
    matola.shop().box(settings::kBox)->write(settings::kShopName, Value("Farmácia Matola"));
    matola.link();
    // This till joins branch 1 after the head gave its texts, so it is expected to take the name
    // Farmácia Baixa without having set one itself.
    second.link();
    syncAll();
    // Stops the test here if the product is missing, since later steps dereference what
    // ProductsRepo::get returns for this till.
    ASSERT_TRUE(ProductsRepo::get(matola.shop(), product));
    EXPECT_EQ(stockAt(matola, product), 0) << "the other branch's stock is not this one's";
    EXPECT_TRUE(Auth::validateLogin(matola.shop(), "dona", "senha-forte"));

    ProductsRepo::adjustStock(matola.shop(), product, 20, "Entrada", "u_admin");
    // Each branch sells the same product, so a sale or a stock movement that crossed over would
    // show in the counts below.
    const QString soldAtMatola = matola.sell(product, 2);
    const QString soldAtBaixa = second.sell(product, 1);
    ExpensesRepo::create(matola.shop(), "Limpeza", "u_admin", 150.0);
    syncAll();

    // Branch 1 had 50 units and its second till sold 1, so both of its tills show 49. Matola
    // started at 0, entered 20 and sold 2, which leaves 18.
    EXPECT_EQ(stockAt(head, product), 49);
    EXPECT_EQ(stockAt(second, product), 49);
    EXPECT_EQ(stockAt(matola, product), 18);
    // The head made no sale itself: the one it holds came from the other till of its branch, and
    // Matola's is absent.
    EXPECT_EQ(saleKeys(head), std::vector<std::string>{ss(soldAtBaixa)});
    EXPECT_EQ(saleKeys(matola), std::vector<std::string>{ss(soldAtMatola)});
    EXPECT_TRUE(boxContents(head.shop(), boxes::kExpenses).empty());
    EXPECT_EQ(shopName(head), "Farmácia Baixa");
    EXPECT_EQ(shopName(second), "Farmácia Baixa");
    EXPECT_EQ(shopName(matola), "Farmácia Matola");

    // The sale names its branch right after its till.
    const Record sale = *SalesRepo::get(matola.shop(), soldAtMatola);
    // The field names are gathered in the order the record holds them, because the check is about
    // the position of the branch and not just its presence.
    std::vector<std::string> fields;
    for (const auto& [field, value] : sale) {
        fields.push_back(field.text());
    }
    const auto tillAt = std::find(fields.begin(), fields.end(), "till");
    ASSERT_NE(tillAt, fields.end());
    // Without these two stops, the next line would dereference the end of the vector if the till
    // were missing or came last.
    ASSERT_NE(tillAt + 1, fields.end());
    EXPECT_EQ(*(tillAt + 1), "branch");
    EXPECT_EQ(fieldText(sale, "branch"), "2");

    // A till that may not change the catalogue is refused before anything is written; the
    // price set at the head office reaches every branch.
    try {
        ProductsRepo::update(matola.shop(), product, Record{{"priceUnit", Value(99.0)}});
        // Reached only when the update did not throw. It marks the test as failed but lets the
        // remaining checks run.
        ADD_FAILURE() << "a branch till changed the chain's price";
    } catch (const RepoError& refusal) {
        EXPECT_EQ(refusal.sentence(), QString::fromUtf8(kChainEditRefused));
    }
    // Users are shared like the catalogue, so a branch till may not reset a password either. The
    // login after it shows that the old password still holds.
    EXPECT_THROW(Auth::resetPassword(matola.shop(), dona, "outra-senha-forte"), RepoError);
    EXPECT_TRUE(Auth::validateLogin(matola.shop(), "dona", "senha-forte"));
    ProductsRepo::update(head.shop(), product, Record{{"priceUnit", Value(12.0)}});
    syncAll();
    EXPECT_EQ(fieldReal(*ProductsRepo::get(matola.shop(), product), "priceUnit"), 12.0);
    // The new price arrives without the head's stock: Matola keeps its own 18 units and does not
    // take over the 49 of branch 1.
    EXPECT_EQ(stockAt(matola, product), 18);
}

// First gives each branch a record of its own, then speaks SQL to the server directly with
// Matola's login, going round the program's own checks. What is refused here is refused by the
// database itself.
TEST_F(Chain, ATillsLoginIsRefusedByTheServerWhateverIsNotItsOwn) {
    TestTill& baixa = till("A1", "1", false);
    TestTill& matola = till("B1", "2", false);
    TestTill& head = till("H", "1", true);
    head.link();
    const QString product = head.addProduct("Ibuprofeno 400mg", 30);
    head.sync();
    baixa.link();
    matola.link();
    syncAll();
    const QString sale = baixa.sell(product, 1);
    ExpensesRepo::create(matola.shop(), "Limpeza", "u_admin", 80.0);
    syncAll();
    // Takes the connection as an argument so that the same question can be put as the database's
    // owner, as a till and as the chain's owner.
    const auto count = [&](sync::PgConnection& db, const std::string& where) {
        return db.exec("SELECT count(*) FROM velastra.records WHERE " + where).number(0, 0);
    };
    auto owner = connect();
    // Proves that branch 1 has sales on the server. Without it, the count of 0 seen by Matola
    // could also mean that there was nothing to hide.
    ASSERT_GT(count(*owner, "branch = '1' AND box = 'sales'"), 0);

    auto db = matola.connect();
    // Hidden rows are no error: the query runs and counts as if they did not exist.
    EXPECT_EQ(count(*db, "branch = '1'"), 0) << "another branch's records are out of sight";
    EXPECT_GT(count(*db, "branch = ''"), 0) << "the chain's catalogue is read";

    // The product as B1 holds it, with another price: a change of the chain's catalogue.
    Record changed = *ProductsRepo::get(matola.shop(), product);
    changed.set("priceUnit", Value(1.0));
    store::Bytes entry;
    const Value changedValue(changed);
    store::encodeEntry(entry, ss(product), &changedValue);
    // The length is passed along because an encoded entry may contain zero bytes, at which a plain
    // C string would end.
    const std::string entryText(reinterpret_cast<const char*>(entry.data()), entry.size());

    // An attempt may end in three ways: PostgreSQL refuses the statement with SQLSTATE 42501
    // (insufficient privilege), the statement runs but finds no rows, or the push runs and answers
    // "refused". The expected outcome therefore holds both an error code and an answer.
    struct Case {
        const char* what;
        std::string sql;
        std::vector<sync::PgParam> params;
        Outcome expected;
    };
    const std::vector<Case> cases = {
        {"read another branch's sales",
         "SELECT count(*)::text FROM velastra.records WHERE box = 'sales' AND key = $1",
         {sync::PgParam::text(ss(sale))},
         {"", "0"}},
        {"read the tills and their tokens", "SELECT token FROM velastra.tills", {}, {"42501", ""}},
        {"insert a sale for another branch",
         "INSERT INTO velastra.records (box, branch, key, entry, till, feed) "
         "VALUES ('sales', '1', 's_forged', 'x', 'A1', 0)",
         {},
         {"42501", ""}},
        {"change a record", "UPDATE velastra.records SET entry = 'x'", {}, {"42501", ""}},
        {"delete records", "DELETE FROM velastra.records", {}, {"42501", ""}},
        {"give itself the catalogue",
         "UPDATE velastra.tills SET edits_chain = true",
         {},
         {"42501", ""}},
        {"change a product's price",
         kPushOneByHand,
         {sync::PgParam::text("products"), sync::PgParam::text(ss(product)),
          sync::PgParam::raw(entryText), sync::PgParam::none(), sync::PgParam::text("0"),
          sync::PgParam::none(), sync::PgParam::none()},
         {"", "refused"}},
        {"change a user",
         kPushOneByHand,
         {sync::PgParam::text("users"), sync::PgParam::text("u_admin"), sync::PgParam::raw("x"),
          sync::PgParam::none(), sync::PgParam::text("0"), sync::PgParam::none(),
          sync::PgParam::none()},
         {"", "refused"}},
        {"drop the records", "DROP TABLE velastra.records", {}, {"42501", ""}},
        {"alter the records",
         "ALTER TABLE velastra.records ADD COLUMN forged int",
         {},
         {"42501", ""}},
        {"switch the row security off",
         "ALTER TABLE velastra.records DISABLE ROW LEVEL SECURITY",
         {},
         {"42501", ""}},
        {"make a table of its own", "CREATE TABLE velastra.forged (x int)", {}, {"42501", ""}},
        {"replace a function",
         "CREATE OR REPLACE FUNCTION velastra.session_branch() RETURNS text LANGUAGE sql "
         "AS $$ SELECT '1' $$",
         {},
         {"42501", ""}},
        {"become an owner", "SET ROLE velastra_owner", {}, {"42501", ""}},
        {"read the chain's figures",
         "SELECT velastra.period_figures(NULL, '2020-01-01', '2040-01-01')::text",
         {},
         {"42501", ""}},
    };
    // Expectations and not assertions, so that one attempt getting through does not keep the later
    // ones from being tried. The text in `what` tells which one failed.
    for (const Case& attempt : cases) {
        const Outcome outcome = runAs(*db, attempt.sql, attempt.params);
        EXPECT_EQ(outcome.refusal, attempt.expected.refusal) << attempt.what;
        EXPECT_EQ(outcome.answer, attempt.expected.answer) << attempt.what;
    }

    // A sale pushed under another branch's key lands in its own branch: the other's stays.
    const std::string before(
        owner
            ->exec("SELECT entry FROM velastra.records WHERE branch = '1' AND key = $1",
                   {sync::PgParam::text(ss(sale))})
            .bytes(0, 0));
    // The push names a box and a key but no branch, so the server has to take the branch from the
    // login. The answer is "stored" because, for branch 2, this key is new.
    EXPECT_EQ(runAs(*db, kPushOneByHand,
                    {sync::PgParam::text("sales"), sync::PgParam::text(ss(sale)),
                     sync::PgParam::raw("forged"), sync::PgParam::raw("forged"),
                     sync::PgParam::text("0"), sync::PgParam::none(), sync::PgParam::none()})
                  .answer,
              "stored");
    // Compared byte for byte with the copy taken before the push, as the database's owner sees it.
    EXPECT_EQ(owner
                  ->exec("SELECT entry FROM velastra.records WHERE branch = '1' AND key = $1",
                         {sync::PgParam::text(ss(sale))})
                  .bytes(0, 0),
              before);
    // The same key now exists twice, once in each branch, so a key alone does not identify a
    // record on the server.
    EXPECT_EQ(owner
                  ->exec("SELECT branch FROM velastra.records WHERE branch <> '1' AND key = $1",
                         {sync::PgParam::text(ss(sale))})
                  .bytes(0, 0),
              "2");

    // The owners' login reads every branch; a till's account is refused as an owner.
    const std::string password = addOwner(ownerAccount());
    auto reader =
        std::make_unique<sync::PgConnection>(serverOptions(_database, ownerAccount(), password));
    EXPECT_GT(count(*reader, "branch = '1'"), 0);
    EXPECT_GT(count(*reader, "branch = '2'"), 0);
    // Reading the records of all branches does not bring the tokens or the right to delete with
    // it.
    EXPECT_EQ(runAs(*reader, "SELECT token FROM velastra.tills").refusal, "42501");
    EXPECT_EQ(runAs(*reader, "DELETE FROM velastra.records").refusal, "42501");
}

// The figures of one branch as its own till computes them.
PeriodFigures localFigures(TestTill& till, const ReportPeriod& period) {
    // Worked out from the till's own boxes without asking the server, which gives the test a
    // second result to hold the server's sums against.
    const ReportFigures figures = ReportFigures::load(till.shop());
    return periodFigures(figures, period, ExpensesRepo::list(till.shop()));
}

// Both branches sell, spend and sync, and each till's local figures are added up by hand. The
// server's figures must equal those sums, first for the chain and then for branch 2. The end cuts
// the connection, once with the server reachable and once without.
TEST_F(Chain, TheOwnersFiguresAreSummedByTheServerForEveryBranchOrOne) {
    TestTill& baixa = till("A1", "1", true);
    TestTill& matola = till("B1", "2", false);
    baixa.link();
    const QString paracetamol = baixa.addProduct("Paracetamol 500mg", 100, 5.0);
    const QString ibuprofeno = baixa.addProduct("Ibuprofeno 400mg", 100, 12.5);
    baixa.sync();
    matola.link();
    matola.sync();
    // A product reaches another branch with a stock of 0, so Matola enters its own units before it
    // sells.
    ProductsRepo::adjustStock(matola.shop(), paracetamol, 40, "Entrada", "u_admin");
    ProductsRepo::adjustStock(matola.shop(), ibuprofeno, 40, "Entrada", "u_admin");
    baixa.sell(paracetamol, 3);
    baixa.sell(ibuprofeno, 2);
    // Sold and then voided, so that the sums would come out too high if the server counted voided
    // sales.
    const QString voided = baixa.sell(paracetamol, 7);
    voidSale(baixa.shop(), voided, "Engano", "u_admin");
    matola.sell(ibuprofeno, 4);
    matola.sell(paracetamol, 1);
    ExpensesRepo::create(baixa.shop(), "Renda", "u_admin", 1000.0);
    ExpensesRepo::create(matola.shop(), "Limpeza", "u_admin", 150.5);
    syncAll();

    const QDate today = clock::now().date();
    // Seven days with both ends included: for a today of the 10th, the period runs from the 4th to
    // the 10th.
    const ReportPeriod period{today.addDays(-6), today};
    const PeriodFigures atBaixa = localFigures(baixa, period);
    const PeriodFigures atMatola = localFigures(matola, period);
    // Baixa made three sales and voided one. This checks the local figures themselves before they
    // serve as the measure for the server's.
    ASSERT_EQ(atBaixa.saleCount, 2U);

    sync::ServerChainFigures source(baixa.shop());
    ASSERT_TRUE(source.isChainTill());
    EXPECT_EQ(source.ownBranch().name, "Loja");
    const std::string password = addOwner(ownerAccount());
    struct Login {
        std::string account;
        std::string password;
        const char* said;
    };
    // One attempt has the right account with a wrong password, the other a till's account. Both
    // must be met with the same sentence.
    for (const Login& wrong : {Login{ownerAccount(), "errada", "palavra-passe está errada"},
                               Login{matola.account(), "x", "palavra-passe está errada"}}) {
        try {
            source.signIn(QString::fromStdString(wrong.account),
                          QString::fromStdString(wrong.password));
            ADD_FAILURE() << "signed in as " << wrong.account;
        } catch (const ChainUnavailable& refusal) {
            EXPECT_TRUE(refusal.message().contains(wrong.said)) << ss(refusal.message());
        }
    }
    // A failed attempt must not leave the source half signed in.
    EXPECT_FALSE(source.isSignedIn());
    source.signIn(QString::fromStdString(ownerAccount()), QString::fromStdString(password));

    // No branch code means the whole chain; further down, the code "2" asks for Matola alone.
    const ChainFigures all = source.figures(std::nullopt, period);
    EXPECT_EQ(all.figures.salesCents, atBaixa.salesCents + atMatola.salesCents);
    EXPECT_EQ(all.figures.saleCount, atBaixa.saleCount + atMatola.saleCount);
    EXPECT_EQ(all.figures.expensesCents, atBaixa.expensesCents + atMatola.expensesCents);
    // 1000.00 of rent and 150.50 of cleaning make 1150.50, that is 115050 cents. The fixed number
    // also catches an error shared by both ways of computing.
    EXPECT_EQ(all.figures.expensesCents, 115050);
    // Added day by day, so a sale put on the wrong day fails even when the total is right.
    std::vector<qint64> byDay(atBaixa.centsByDay.size());
    for (std::size_t i = 0; i < byDay.size(); ++i) {
        byDay[i] = atBaixa.centsByDay[i] + atMatola.centsByDay[i];
    }
    EXPECT_EQ(all.figures.centsByDay, byDay);
    ASSERT_EQ(all.figures.topProducts.size(), 2U);
    EXPECT_EQ(all.figures.topProducts[0].name, "Ibuprofeno 400mg");
    // Baixa sold 2 and Matola 4 of this product, 6 in all. Of the other, 3 and 1 make 4.
    EXPECT_EQ(all.figures.topProducts[0].units, 6);
    EXPECT_EQ(all.figures.topProducts[1].units, 4) << "the voided sale's 7 units count not";
    ASSERT_EQ(all.branches.size(), 2U);
    EXPECT_EQ(all.branches[1].code, "2");
    EXPECT_EQ(all.branches[1].salesCents, atMatola.salesCents);
    EXPECT_EQ(all.branches[1].saleCount, 2);

    const ChainFigures one = source.figures(QStringLiteral("2"), period);
    EXPECT_EQ(one.figures.salesCents, atMatola.salesCents);
    EXPECT_EQ(one.figures.byPay, atMatola.byPay);
    EXPECT_EQ(one.figures.expensesCents, atMatola.expensesCents);
    // Asking for one branch also narrows the list of branches to that one.
    ASSERT_EQ(one.branches.size(), 1U);

    // The owner's connection cut (a server restarted, a standby promoted): made again at once.
    const auto cutOwner = [&] {
        // Run over the database owner's connection and limited to the owner login's sessions, so
        // the tills' connections stay up.
        connect()->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = $1",
                        {sync::PgParam::text(ownerAccount())});
    };
    cutOwner();
    // No new signIn comes between the cut and this call, so the source has to connect again with
    // the login it was given before.
    EXPECT_EQ(source.figures(std::nullopt, period).figures.saleCount, all.figures.saleCount);

    // The server out of reach: the link now names a port where nothing listens.
    cutOwner();
    // The stored link is read and only its port replaced, so the rest of it stays valid.
    Record link = *asRecord(baixa.shop().box(settings::kBox)->read(settings::kServerLink));
    link.set("port", Value(qint64{1}));
    baixa.shop().box(settings::kBox)->write(settings::kServerLink, Value(link));
    try {
        source.figures(std::nullopt, period);
        ADD_FAILURE() << "figures without a server";
    } catch (const ChainUnavailable& failure) {
        EXPECT_EQ(failure.message(), QString::fromUtf8(kNoServerLink));
    }
}

// The text of the summary's heading shown by the screen.
QString summaryHeading(QWidget& screen) {
    // The screen can hold several labels of this name, so the first one not hidden within the
    // screen is taken. With none showing, the result is empty.
    for (QLabel* label : screen.findChildren<QLabel*>(QStringLiteral("summaryHeading"))) {
        if (label->isVisibleTo(&screen)) {
            return label->text();
        }
    }
    return {};
}

void waitUntilLoaded(ReportsScreen& screen) {
    // Runs the event loop for at most 200 rounds of about 10 ms, some 2 seconds. It gives up
    // quietly, and the checks that follow then fail on what is not loaded.
    for (int i = 0; i < 200 && screen.isLoading(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Drives the reports screen as a user would: choosing all branches, signing in, choosing one
// branch, exporting, losing the server and going back to the till's own branch.
TEST_F(Chain, AnAdministratorChoosesEveryBranchInTheReportsWithTheOwnersLogin) {
    TestTill& baixa = till("A1", "1", true);
    TestTill& matola = till("B1", "2", false);
    baixa.link();
    const QString product = baixa.addProduct("Amoxicilina 500mg", 50, 20.0);
    const QString admin = Auth::createFirstAdmin(baixa.shop(), "Dona", "senha-forte", "dona");
    baixa.sync();
    matola.link();
    matola.sync();
    ProductsRepo::adjustStock(matola.shop(), product, 10, "Entrada", "u_admin");
    baixa.sell(product, 2);
    matola.sell(product, 3);
    syncAll();
    // Set before the screen is built, which is expected to offer the branch choice to this
    // administrator.
    Auth::setCurrentUser(baixa.shop(), admin);
    const std::string password = addOwner(ownerAccount());

    sync::ServerChainFigures source(baixa.shop());
    // Keeps what the export hands over, so that the test can read the files' names and bytes.
    auto share = std::make_shared<RecordingShareService>();
    ReportsScreen screen(baixa.shop(), nullptr, share, &source);
    screen.resize(1200, 800);
    screen.show();
    waitUntilLoaded(screen);
    QComboBox* choice = screen.branchChoice();
    ASSERT_TRUE(choice->isVisibleTo(&screen));
    // Before the sign-in there are two entries: the till's own branch and the whole chain.
    ASSERT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(0), "Esta filial (Loja)");

    // The owner's login is asked once: a wrong password keeps the form open with its reason.
    int asked = 0;
    // Set up before the choice is made, because the dialog opens and closes within the emit below.
    // Both passwords are typed into the same dialog, which is why it counts as asked once.
    whenDialogOpens([&](QDialog* dialog) {
        ++asked;
        typeInto(dialog, "Conta", QString::fromStdString(ownerAccount()));
        typeInto(dialog, "Palavra-passe", "errada");
        click(button(dialog, "Entrar"));
        EXPECT_TRUE(dialog->isVisible()) << "refused, the form stays";
        field(dialog, "Palavra-passe")->clear();
        typeInto(dialog, "Palavra-passe", QString::fromStdString(password));
        click(button(dialog, "Entrar"));
    });
    choice->setCurrentIndex(1);
    // Qt sends activated only when a user picks an entry, not on setCurrentIndex, so the test
    // sends it itself.
    emit choice->activated(1);
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(screen.chainFigures());
    EXPECT_EQ(screen.chainFigures()->figures.saleCount, 2U);
    // 2 units at Baixa and 3 at Matola, at 20.00 each, make 100.00, or 10000 cents.
    EXPECT_EQ(screen.chainFigures()->figures.salesCents, 10000);
    EXPECT_TRUE(summaryHeading(screen).startsWith("Todas as filiais — Hoje"))
        << ss(summaryHeading(screen));
    // The two entries from before and one for each of the two branches, which puts Matola at index
    // 3.
    ASSERT_EQ(choice->count(), 4) << "each branch can be chosen once signed in";
    EXPECT_EQ(choice->itemText(3), "Filial 2 — Matola");

    choice->setCurrentIndex(3);
    emit choice->activated(3);
    ASSERT_TRUE(screen.chainFigures());
    EXPECT_EQ(screen.chainFigures()->figures.salesCents, 6000);

    click(button(&screen, "Exportar CSV"));
    ASSERT_EQ(share->offers.size(), 4U);
    EXPECT_TRUE(share->offers[0].fileName.startsWith("resumo_filial_2_"));
    const QString summaryCsv = QString::fromUtf8(share->offers[0].bytes);
    // Matola's row: 3 units at 20,00 give 60,00 in 1 sale, and with expenses of 0,00 the last
    // column is 60,00 again. Semicolons part the columns because the comma is the decimal mark.
    EXPECT_TRUE(summaryCsv.contains("2;Matola;60,00;1;0,00;60,00")) << ss(summaryCsv);

    // Offline: the screen says so, and the branch's own figures are still there.
    connect()->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = $1",
                    {sync::PgParam::text(ownerAccount())});
    Record link = *asRecord(baixa.shop().box(settings::kBox)->read(settings::kServerLink));
    link.set("port", Value(qint64{1}));
    baixa.shop().box(settings::kBox)->write(settings::kServerLink, Value(link));
    choice->setCurrentIndex(1);
    emit choice->activated(1);
    // The chain figures shown before must go, so that old numbers do not stand beside the failure
    // message.
    EXPECT_FALSE(screen.chainFigures());
    auto* failure = screen.findChild<QLabel*>(QStringLiteral("chainFailure"));
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(), QString::fromUtf8(kNoServerLink));
    choice->setCurrentIndex(0);
    // The till's own branch is computed from its boxes, so it can be shown while the link still
    // points nowhere.
    emit choice->activated(0);
    EXPECT_TRUE(summaryHeading(screen).startsWith("Vendas de Hoje")) << ss(summaryHeading(screen));
}

TEST_F(Chain, AShopsServerFromBeforeBranchesBecomesTheChainsFirstBranch) {
    // A second database, because the fixture's own already has the schema with branches and could
    // not show the upgrade.
    const std::string old = _database + "_old";
    connect()->run("CREATE DATABASE " + old);
    const std::string account = old + "_caixa";
    _roles.push_back(account);
    {
        sync::PgConnection owner(serverOptions(old));
        // Builds the schema as of version 2; the call without a number further down brings it to
        // the current version.
        sync::createOrUpgradeSchema(owner, 2);
        owner.run("CREATE ROLE " + account + " LOGIN PASSWORD 'antiga' IN ROLE velastra_till");
        sync::PgConnection till(serverOptions(old, account, "antiga"));
        // Binds till A to this token under the old schema. The claim after the upgrade must match
        // it.
        till.exec("SELECT velastra.claim_till('A', 'ficha')");
        // One record from a box the chain shares and one from a box that belongs to a branch,
        // since the upgrade has to treat them differently.
        for (const char* box : {"products", "sales"}) {
            till.exec("SELECT velastra.put($1, 'k1', 'e'::bytea, 'e'::bytea, 'A', 0::int2)",
                      {sync::PgParam::text(box)});
        }

        // The till's session stays open during the upgrade and is used again afterwards, so a
        // login already connected must keep working.
        sync::createOrUpgradeSchema(owner);
        EXPECT_EQ(sync::serverSchemaVersion(owner), sync::kServerSchemaVersion);
        EXPECT_EQ(owner.exec("SELECT name FROM velastra.branches WHERE code = '1'").bytes(0, 0),
                  "Loja");
        // The product now belongs to no single branch, while the sale went to branch 1.
        EXPECT_EQ(owner
                      .exec("SELECT string_agg(box || ':' || branch, ',' ORDER BY box) "
                            "FROM velastra.records")
                      .bytes(0, 0),
                  "products:,sales:1");

        // The old login is bound to its till by the token it holds, and reads as before.
        EXPECT_THROW(till.exec("SELECT velastra.claim_till('A', 'outra')"), sync::PgError);
        sync::ServerExchange server(till);
        const sync::TillClaim claim = server.claimTill("A", "ficha");
        EXPECT_TRUE(claim.claimed);
        EXPECT_EQ(claim.branch, "1");
        // The shop's old till keeps the right to edit the catalogue, which it needs as there was
        // no head office before.
        EXPECT_TRUE(claim.editsChain);
        // Counted with the till's own login: both the shared product and the sale of its branch
        // are still in its sight.
        EXPECT_EQ(till.exec("SELECT count(*) FROM velastra.records").number(0, 0), 2);
    }
    // Both connections closed with the block above. FORCE ends sessions that might still be open,
    // which would otherwise make the drop fail.
    connect()->run("DROP DATABASE " + old + " WITH (FORCE)");
}

}  // namespace
}  // namespace velastra::test
