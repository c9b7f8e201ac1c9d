// Replacing a till and linking one again, against the run's real PostgreSQL: a till unlinked
// and linked again goes on as it was; a dead till's code freed for a new computer, which takes
// the till's past sales and numbers; a stolen till's login revoked; the operator's list of
// tills; no link while a drawer is open; and a shop whose stock is not the sum of its
// movements made to agree before its first push.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "common/box_names.h"
#include "common/record_access.h"
#include "products/products_repo.h"
#include "server_fixture.h"
#include "store/settings_keys.h"
#include "sync/pg_connection.h"
#include "sync/server_exchange.h"
#include "sync/server_schema.h"
#include "sync/stock_agreement.h"
#include "sync/till_link.h"
#include "till/cash_sessions.h"
#include "till/sales_repo.h"

namespace velastra::test {
namespace {

// A product the till does not hold gives -999999, so it cannot pass for one whose stock is 0.
qint64 stockAt(TestTill& till, const QString& productId) {
    const std::optional<Record> product = ProductsRepo::get(till.shop(), productId);
    return product ? fieldWhole(*product, "stock", 0) : -999999;
}

// Adds up the log itself and never looks at the product's stored stock, so the two can be
// compared. With no movements it gives 0.
qint64 movementSum(TestTill& till, const QString& productId) {
    qint64 sum = 0;
    for (const auto& [key, value] : boxContents(till.shop(), boxes::kStockLog)) {
        if (fieldText(value.map(), "productId") == productId) {
            sum += fieldWhole(value.map(), "quantityChange", 0);
        }
    }
    return sum;
}

qint64 receiptOf(TestTill& till, const QString& saleId) {
    return fieldWhole(*SalesRepo::get(till.shop(), saleId), "receiptNo", 0);
}

class Replace : public ServerTest {
protected:
    // Runs velastra-server as the operator does, on this test's database; its output.
    QString operatorCommand(const QStringList& words, int* exitCode = nullptr) const {
        QString conninfo;
        // Builds one string of name='value' pairs, such as host='db' port='5432', which goes to
        // the program as its last argument after the command's words.
        for (const auto& [name, value] : serverOptions(_database)) {
            conninfo += QString::fromStdString(name + "='" + value + "' ");
        }
        QProcess process;
        // Both output streams are read as one, so a test finds the text whether it was printed as
        // a result or as an error.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(VELASTRA_SERVER_PROGRAM), QStringList(words) << conninfo);
        // The exit code and the output are read only after the program has ended, or after 30
        // seconds, which fails the test.
        EXPECT_TRUE(process.waitForFinished(30000));
        if (exitCode != nullptr) {
            *exitCode = process.exitCode();
        }
        return QString::fromUtf8(process.readAll());
    }

    // The sales the server holds, by key: each once.
    std::int64_t serverSales() const {
        return connect()
            ->exec("SELECT count(*) FROM velastra.records WHERE box = 'sales'")
            .number(0, 0);
    }
};

TEST_F(Replace, UnlinkedAndLinkedAgainATillGoesOnAsItWasAndSendsOnlyWhatItWroteMeanwhile) {
    auto [a, b] = linkedTills();
    const QString product = a.addProduct("Paracetamol 500mg", 50);
    const QString first = a.sell(product, 1);
    syncAll();
    ASSERT_EQ(receiptOf(a, first), 1);

    sync::unlinkTill(a.shop());
    EXPECT_FALSE(sync::readServerLink(a.shop()));
    // Unlinked, A sells and renames the product; B sells meanwhile.
    a.sell(product, 2);
    ProductsRepo::update(a.shop(), product, Record{{"name", "Paracetamol 500 mg"}});
    const QString atB = b.sell(product, 3);
    // B sends its sale while A is unlinked, so it is already waiting at the server when A comes
    // back.
    b.sync();

    ASSERT_NO_THROW(a.link()) << "linked again with the same code";
    const sync::CycleResult again = a.sync();
    EXPECT_EQ(again.sent, 3u) << "the sale, its movement and the renamed product alone";
    EXPECT_EQ(again.received, 3u) << "B's sale, its movement and the product as B holds it";
    b.sync();

    EXPECT_EQ(serverSales(), 3) << "every sale once";
    EXPECT_EQ(boxContents(a.shop(), boxes::kSales), boxContents(b.shop(), boxes::kSales));
    EXPECT_EQ(boxContents(a.shop(), boxes::kStockLog), boxContents(b.shop(), boxes::kStockLog));
    // 50 less the sales of 1, 2 and 3 is 44 at both tills, though two of the sales were made while
    // the tills could not see each other.
    EXPECT_EQ(stockAt(a, product), 44);
    EXPECT_EQ(stockAt(b, product), 44);
    EXPECT_EQ(fieldText(*ProductsRepo::get(b.shop(), product), "name"), "Paracetamol 500 mg");
    EXPECT_TRUE(SalesRepo::get(a.shop(), atB));

    // Linked again, it sells under its own code as before.
    const QString later = a.sell(product, 1);
    // The sale and its movement: a sale by itself does not send the product, which went along last
    // time because of its new name.
    EXPECT_EQ(a.sync().sent, 2u);
    EXPECT_EQ(fieldText(*SalesRepo::get(a.shop(), later), "till"), "A");
    syncAll();
    EXPECT_EQ(serverSales(), 4);
    EXPECT_EQ(stockAt(b, product), 43);
}

TEST_F(Replace, AFreedTillsNewComputerTakesItsPastSalesAndGoesOnAfterItsHighestReceipt) {
    auto [a, b] = linkedTills();
    const QString product = a.addProduct("Ibuprofeno 400mg", 30);
    // A's receipts 1 to 3. With B's one sale after them the stock is 30 - 3 - 1 = 26, and the
    // server holds four sales.
    for (int i = 0; i < 3; ++i) {
        a.sell(product, 1);
    }
    syncAll();
    b.sell(product, 1);
    syncAll();

    // A's computer is dead: a new one, empty, is given A's login and code.
    TestTill& replacement = till("A-new");
    replacement.useAccount(a.account(), a.password());
    // Run twice with the same login and code: refused while the server still counts the code as
    // held, accepted once the operator has freed it.
    const auto linkAsA = [&] {
        const auto connection = replacement.connect();
        sync::ServerLink link;
        const auto options = serverOptions(_database);
        // Host and port are taken by position, so this relies on serverOptions giving them first
        // and second.
        link.host = QString::fromStdString(options[0].second);
        link.port = std::stoi(options[1].second);
        link.user = QString::fromStdString(a.account());
        link.database = QString::fromStdString(_database);
        link.tillCode = "A";
        sync::linkTill(replacement.shop(), *connection, link, QString::fromStdString(a.password()),
                       replacement.passwordFile());
    };
    try {
        linkAsA();
        // Reached only if the link went through, so a missing refusal fails the test as surely as
        // a wrong message.
        FAIL() << "the code of a till still held was taken";
    } catch (const sync::LinkRefusal& refusal) {
        EXPECT_EQ(refusal.message(), "O código da caixa A já é usado por outra caixa.");
    }

    int exitCode = -1;
    const QString freed = operatorCommand({"free-till", "1", "A"}, &exitCode);
    EXPECT_EQ(exitCode, 0) << freed.toStdString();
    EXPECT_TRUE(freed.contains("is free")) << freed.toStdString();
    EXPECT_FALSE(freed.contains("password")) << "a login not revoked keeps its password";
    ASSERT_NO_THROW(linkAsA());
    // The new shop is empty, so this first exchange has to bring everything: A's three sales, B's
    // one and what belongs to them.
    sync::syncOnce(replacement.shop(), *replacement.connect(), "A");

    const auto sales = boxContents(replacement.shop(), boxes::kSales);
    EXPECT_EQ(sales, boxContents(a.shop(), boxes::kSales)) << "A's past sales, and B's";
    EXPECT_EQ(stockAt(replacement, product), 26);
    const QString next = sellAt(replacement.shop(), "A", product, 1);
    EXPECT_EQ(fieldWhole(*SalesRepo::get(replacement.shop(), next), "receiptNo", 0), 4)
        << "after A's highest receipt";
    sync::syncOnce(replacement.shop(), *replacement.connect(), "A");
    b.sync();
    // Four sales from before and the replacement's one, which also takes the stock from 26 to 25.
    EXPECT_EQ(serverSales(), 5);
    EXPECT_EQ(stockAt(b, product), 25);

    // The dead computer, were it started again, no longer holds the code.
    EXPECT_THROW(a.sync(), sync::ServerRefusal);
}

TEST_F(Replace, ARevokedTillsLoginIsRefusedAndEndedUntilFreedWithANewPassword) {
    TestTill& a = till("A");
    a.link();
    a.sync();
    // Opened before the revoking and used once, so that the failure of the same query afterwards
    // can only come from the session having been ended.
    const auto session = a.connect();
    session->exec("SELECT 1");

    int exitCode = -1;
    const QString revoked = operatorCommand({"revoke-till", "1", "A"}, &exitCode);
    EXPECT_EQ(exitCode, 0) << revoked.toStdString();
    EXPECT_THROW(session->exec("SELECT 1"), sync::PgError) << "its open session is ended";

    // What each refused login is told: an unknown account is answered by the server as a
    // wrong password, so the till cannot tell the two apart.
    const QString wrongAccountOrPassword =
        QStringLiteral("A conta do servidor ou a sua palavra-passe está errada.");
    const QString revokedSentence = QStringLiteral(
        "A conta do servidor foi revogada: só volta a entrar com a nova palavra-passe dada por "
        "velastra-server free-till.");
    // Opens a real connection and turns both outcomes into text, "(connected)" or the sentence the
    // till would show, so one comparison serves for success and failure.
    const auto refusalOf = [&](const std::string& account, const std::string& password) {
        try {
            sync::PgConnection attempt(serverOptions(_database, account, password));
            return QStringLiteral("(connected)");
        } catch (const sync::PgError& error) {
            return sync::serverFailureMessage(error);
        }
    };
    struct Attempt {
        std::string account;
        std::string password;
        QString said;
    };
    // Only the right account with the right password is told of the revoking. With a wrong
    // password the revoked account gets the same sentence as one that does not exist.
    for (const Attempt& attempt : {
             Attempt{a.account(), a.password(), revokedSentence},
             Attempt{a.account(), "not-its-password", wrongAccountOrPassword},
             Attempt{_database + "_nobody", a.password(), wrongAccountOrPassword},
         }) {
        EXPECT_EQ(refusalOf(attempt.account, attempt.password), attempt.said)
            << attempt.account << " / " << attempt.password;
    }
    EXPECT_THROW(a.sync(), sync::PgError);

    const QString freed = operatorCommand({"free-till", "1", "A"}, &exitCode);
    EXPECT_EQ(exitCode, 0) << freed.toStdString();
    // The new password stands alone on the line after "shown once):". It is read from the output
    // because that is the one place it appears.
    const QRegularExpressionMatch shown =
        QRegularExpression("shown once\\):\\n(\\S+)\\n").match(freed);
    ASSERT_TRUE(shown.hasMatch()) << freed.toStdString();
    const std::string newPassword = shown.captured(1).toStdString();
    EXPECT_NE(newPassword, a.password());
    // Now the ordinary wrong-password sentence and no longer the revoked one: the account is open
    // again, but under another password.
    EXPECT_EQ(refusalOf(a.account(), a.password()), wrongAccountOrPassword)
        << "the stolen computer's password no longer works";
    EXPECT_EQ(refusalOf(a.account(), newPassword), "(connected)");

    // An unknown till is said so, and nothing changes.
    const QString unknown = operatorCommand({"revoke-till", "1", "Z"}, &exitCode);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(unknown.contains("branch 1 has no till Z")) << unknown.toStdString();
}

TEST_F(Replace, TheOperatorsListShowsEveryTillWithItsLastContactAndPush) {
    TestTill& a = till("A");
    a.link();
    a.addProduct("Aspirina", 4);
    a.sync();
    // B and C get accounts but are never linked, and C is then revoked. With A that makes three
    // different states for the list to show.
    till("B").makeAccount();
    till("C").makeAccount();
    sync::revokeTill(*connect(), kTestBranch, "C");

    int exitCode = -1;
    // Empty parts are dropped because the output's last line break would otherwise count as a
    // fourth line.
    const QStringList lines =
        operatorCommand({"list-tills"}, &exitCode).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    const QString accountA = QString::fromStdString(a.account());
    EXPECT_TRUE(lines[0].startsWith("branch 1  till A  account " + accountA + "  claimed  "))
        << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression("last contact \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
    // A has synced once since linking, hence push number 1.
    EXPECT_TRUE(lines[0].contains("(push 1)")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("till B") && lines[1].contains("  free  last contact never  "
                                                                 "last push none"))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("till C") && lines[2].contains("free, revoked"))
        << lines[2].toStdString();
}

TEST_F(Replace, ATillIsNotLinkedWhileADrawerIsOpenUnderAnotherCode) {
    TestTill& a = till("A");
    // Opened while the shop has no server link, so this drawer does not belong to code A.
    const Record opening = CashSessions::open(a.shop(), "u_admin", "500");
    try {
        a.link();
        FAIL() << "linked with the drawer open";
    } catch (const sync::LinkRefusal& refusal) {
        EXPECT_EQ(refusal.message(), "Feche a caixa antes de ligar ao servidor.");
    }
    EXPECT_FALSE(sync::readServerLink(a.shop()));
    // Closing the drawer is all that changes between the refused link and the one that succeeds.
    CashSessions::close(a.shop(), opening, "500");
    ASSERT_NO_THROW(a.link());

    // A drawer opened under A's code is found again once linked again as A.
    const Record underA = CashSessions::open(a.shop(), "u_admin", "100");
    sync::unlinkTill(a.shop());
    ASSERT_NO_THROW(a.link());
    // Compared as a whole record, so it has to be the very drawer opened before the unlinking, not
    // a new one.
    EXPECT_EQ(CashSessions::openSession(a.shop(), "u_admin"), underA);
}

TEST_F(Replace, AShopWhoseStockIsNotTheSumOfItsMovementsLinksWithOneAdjustmentEach) {
    TestTill& a = till("A");
    const QString off = a.addProduct("Amoxicilina 500 mg", 199);
    const QString agreeing = a.addProduct("Vitamina C", 12);
    // A shop of an older version: the stock stored, 200, is one more than its movements.
    Record product = *ProductsRepo::get(a.shop(), off);
    // Written straight into the box and not through ProductsRepo, so no movement goes with it: the
    // product says 200 while its log adds up to 199.
    product.set("stock", Value(qint64(200)));
    a.shop().box(boxes::kProducts)->write(ss(off), Value(product));

    // Only the first product disagrees; the second has 12 in both places and must get no
    // adjustment.
    EXPECT_EQ(a.link().adjustedProducts, 1u);
    a.sync();
    TestTill& b = till("B");
    b.link();
    syncAll();

    // The stored stock is what stands, and the log is brought up to it: 199 + 1 = 200. B never had
    // the disagreement and must reach the same figures from what A sent.
    for (TestTill* at : {&a, &b}) {
        EXPECT_EQ(stockAt(*at, off), 200) << ss(at->code());
        EXPECT_EQ(movementSum(*at, off), 200) << ss(at->code());
        EXPECT_EQ(stockAt(*at, agreeing), 12) << ss(at->code());
        EXPECT_EQ(movementSum(*at, agreeing), 12) << ss(at->code());
    }
    std::vector<Record> adjustments;
    // Looked for at B, so the adjustment found is one that travelled through the server.
    for (const auto& [key, value] : boxContents(b.shop(), boxes::kStockLog)) {
        if (fieldText(value.map(), "reason") == sync::kLinkAdjustmentReason) {
            adjustments.push_back(value.map());
        }
    }
    ASSERT_EQ(adjustments.size(), 1u);
    EXPECT_EQ(fieldText(adjustments[0], "productId"), off);
    EXPECT_EQ(fieldWhole(adjustments[0], "quantityChange", 0), 1);
}

}  // namespace
}  // namespace velastra::test
