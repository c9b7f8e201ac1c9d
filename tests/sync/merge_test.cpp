// Two tills editing one shared record (a product, a user, the shop's texts) while one of them
// is offline, against a real PostgreSQL server: each edit says which version it was made on,
// and one made on an older version is made again on the newest, field by field, so that
// neither till's change is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "accounts/auth.h"
#include "common/box_names.h"
#include "common/edit_bases.h"
#include "documents/shop_settings.h"
#include "products/products_repo.h"
#include "reports/report_settings.h"
#include "server_fixture.h"
#include "store/settings_keys.h"
#include "sync/edit_merge.h"
#include "sync/server_exchange.h"
#include "sync/sync_state.h"

namespace velastra::test {
namespace {

class MergedEdits : public ServerTest {
protected:
    // Both tills synced until nothing is left to send: a till with an edit still waiting, or
    // one sent at every cycle, fails the test.
    void settle(TestTill& a, TestTill& b) {
        syncAll();
        for (TestTill* at : {&a, &b}) {
            EXPECT_EQ(sync::unsentCount(at->shop()), 0U) << at->code().toStdString();
            EXPECT_EQ(at->sync().sent, 0U) << at->code().toStdString() << " sends again";
        }
    }
};

Record productAt(TestTill& till, const QString& id) {
    return ProductsRepo::get(till.shop(), id).value();
}

TEST_F(MergedEdits, ARenameOfflineAndAPriceRaisedElsewhereBothStandAtEveryTill) {
    auto [a, b] = linkedTills();
    const QString product = a.addProduct("Paracetamol 500mg", 20, 25.0);
    syncAll();

    // A, the catalogue till, is offline all afternoon: it fixes the name and sells one.
    ProductsRepo::update(a.shop(), product, Record{{"name", Value("Paracetamol 500 mg")}});
    a.sell(product, 1);
    // Meanwhile B raises the price and sends it.
    ProductsRepo::update(b.shop(), product, Record{{"priceUnit", Value(40.0)}});
    b.sync();
    settle(a, b);

    for (TestTill* at : {&a, &b}) {
        const Record held = productAt(*at, product);
        EXPECT_EQ(fieldText(held, "name"), "Paracetamol 500 mg") << at->code().toStdString();
        EXPECT_EQ(fieldReal(held, "priceUnit"), 40.0) << at->code().toStdString();
        EXPECT_EQ(fieldWhole(held, "stock"), 19) << "the stock is the movements', not merged";
    }
}

// A user switched off at one till while another changes them: they end switched off with the
// change, wherever either was made, and signed out where they were remembered.
struct UserCase {
    const char* what;
    bool offlineSwitchesOff;  // else the offline till makes the change
    std::function<void(Shop&, const QString&)> change;
    std::function<void(TestTill&, const QString&)> check;
};

void rename(Shop& shop, const QString& id) {
    Auth::updateUser(shop, id, "Celeste Mabunda", "caixa");
}

void renamed(TestTill& at, const QString& id) {
    EXPECT_EQ(fieldText(*asRecord(at.shop().box(boxes::kUsers)->read(ss(id))), "name"),
              "Celeste Mabunda");
}

const UserCase kUserCases[] = {
    {"renamed, switched off offline", true, rename, renamed},
    {"renamed offline, switched off", false, rename, renamed},
    {"given a new password offline, switched off", false,
     [](Shop& shop, const QString& id) { Auth::resetPassword(shop, id, "outra-senha-forte"); },
     [](TestTill& at, const QString& id) {
         // Switched on again here only to try the password the other till never saw.
         Auth::setActive(at.shop(), id, true);
         EXPECT_TRUE(Auth::validateLogin(at.shop(), "celeste", "outra-senha-forte"));
         EXPECT_FALSE(Auth::validateLogin(at.shop(), "celeste", "senha-forte"));
     }},
};

void PrintTo(const UserCase& tested, std::ostream* out) {
    *out << tested.what;
}

class MergedUserEdits : public MergedEdits, public ::testing::WithParamInterface<UserCase> {};

TEST_P(MergedUserEdits, AUserSwitchedOffAtOneTillAndChangedAtAnotherEndsSwitchedOffWithIt) {
    const UserCase& c = GetParam();
    auto [a, b] = linkedTills();
    Auth::createFirstAdmin(a.shop(), "Dona", "senha-forte", "dona");
    const QString cashier =
        Auth::createUser(a.shop(), "Celeste", "senha-forte", "caixa", "celeste");
    syncAll();

    // B is offline; A changes the user and sends first.
    TestTill& offline = b;
    TestTill& online = a;
    TestTill& changing = c.offlineSwitchesOff ? online : offline;
    TestTill& switching = c.offlineSwitchesOff ? offline : online;
    Auth::setCurrentUser(changing.shop(), cashier);
    Auth::setActive(switching.shop(), cashier, false);
    c.change(changing.shop(), cashier);
    online.sync();
    const sync::CycleResult atOffline = offline.sync();
    if (&changing == &offline) {
        EXPECT_TRUE(atOffline.currentUserSignedOut) << "the merged record is switched off";
    }
    settle(a, b);

    EXPECT_FALSE(Auth::currentUser(changing.shop())) << "signed out where remembered";
    for (TestTill* at : {&a, &b}) {
        SCOPED_TRACE(at->code().toStdString());
        const Record user = *asRecord(at->shop().box(boxes::kUsers)->read(ss(cashier)));
        EXPECT_FALSE(fieldIsTrue(user, "active"));
        c.check(*at, cashier);
    }
}

std::string caseName(const ::testing::TestParamInfo<UserCase>& tested) {
    return "Case" + std::to_string(tested.index);
}

INSTANTIATE_TEST_SUITE_P(Cases, MergedUserEdits, ::testing::ValuesIn(kUserCases), caseName);

// The shop's texts, each its own record: the report form sends both thresholds whenever it is
// saved, and the one not changed there takes the other till's change.
TEST_F(MergedEdits, TheShopsTextsEditedAtTwoTillsKeepBothTillsChanges) {
    auto [a, b] = linkedTills();
    writeReportThresholds(a.shop(), ReportThresholds{10, 30});
    writeReceiptShop(a.shop(), readReceiptShop(a.shop()),
                     ReceiptShop{"Farmácia Central", "Av. 24 de Julho", "", "", ""});
    syncAll();

    writeReportThresholds(a.shop(), ReportThresholds{5, 30});  // offline at A
    ReceiptShop renamed = receiptShopForEditing(a.shop());
    renamed.name = "Farmácia Central da Polana";
    writeReceiptShop(a.shop(), receiptShopForEditing(a.shop()), renamed);
    writeReportThresholds(b.shop(), ReportThresholds{10, 60});
    ReceiptShop moved = receiptShopForEditing(b.shop());
    moved.address = "Av. Julius Nyerere 1200";
    writeReceiptShop(b.shop(), receiptShopForEditing(b.shop()), moved);
    b.sync();
    settle(a, b);

    for (TestTill* at : {&a, &b}) {
        SCOPED_TRACE(at->code().toStdString());
        const ReportThresholds thresholds = readReportThresholds(at->shop());
        EXPECT_EQ(thresholds.lowStock, 5);
        EXPECT_EQ(thresholds.expiryWarnDays, 60);
        const ReceiptShop shop = readReceiptShop(at->shop());
        EXPECT_EQ(shop.name, "Farmácia Central da Polana");
        EXPECT_EQ(shop.address, "Av. Julius Nyerere 1200");
    }
}

// Both tills change the same field: the later push wins it, as before versions, while each
// till's other changes stand; once sent, neither till sends again.
TEST_F(MergedEdits, OneFieldChangedAtTwoTillsTakesTheLaterPushAndSettles) {
    auto [a, b] = linkedTills();
    const QString product = a.addProduct("Ibuprofeno 400mg", 10, 25.0);
    syncAll();

    struct Round {
        TestTill& first;  // sends first
        TestTill& later;
        double firstPrice, laterPrice;
        double firstBoxPrice;  // the first till's other change
        QString laterName;     // the later till's other change
    };
    for (const Round& round : {Round{b, a, 35.0, 30.0, 240.0, "Ibuprofeno 400 mg"},
                               Round{a, b, 31.0, 36.0, 250.0, "Ibuprofeno 400 mg (caixa)"}}) {
        SCOPED_TRACE(round.later.code().toStdString() + " sends later");
        ProductsRepo::update(round.first.shop(), product,
                             Record{{"priceUnit", Value(round.firstPrice)},
                                    {"priceBox", Value(round.firstBoxPrice)}});
        ProductsRepo::update(
            round.later.shop(), product,
            Record{{"priceUnit", Value(round.laterPrice)}, {"name", textValue(round.laterName)}});
        round.first.sync();
        EXPECT_GE(round.later.sync().sent, 1U);
        settle(a, b);
        for (TestTill* at : {&a, &b}) {
            const Record held = productAt(*at, product);
            EXPECT_EQ(fieldReal(held, "priceUnit"), round.laterPrice) << at->code().toStdString();
            EXPECT_EQ(fieldText(held, "name"), round.laterName) << at->code().toStdString();
            EXPECT_EQ(fieldReal(held, "priceBox"), round.firstBoxPrice) << at->code().toStdString();
        }
    }
}

// The newer version never arrives here (this till read past it without applying it, as it
// does a pulled record it refuses): the edit refused as made on an older version is sent over
// the server's after a second refusal on that version, within the same exchange, and nothing
// is left to send.
TEST_F(MergedEdits, AnEditWhoseNewerVersionNeverArrivesIsSentOverItWithoutLooping) {
    auto [a, b] = linkedTills();
    const QString product = a.addProduct("Loratadina", 10, 25.0);
    syncAll();
    ProductsRepo::update(b.shop(), product, Record{{"priceUnit", Value(40.0)}});
    b.sync();
    ProductsRepo::update(a.shop(), product, Record{{"name", Value("Loratadina 10 mg")}});
    auto db = a.connect();
    sync::SyncState state = sync::SyncState::load(a.shop());
    for (const sync::IncomingChange& change :
         sync::ServerExchange(*db).fetch(state.feed, 100).changes) {
        state.feed = std::max(state.feed, change.feed);
    }
    state.save(a.shop());

    const sync::CycleResult atA = a.sync();
    EXPECT_EQ(atA.sent, 3U) << "refused twice on one version, then stored";
    EXPECT_EQ(sync::unsentCount(a.shop()), 0U);
    settle(a, b);
    EXPECT_EQ(fieldText(productAt(b, product), "name"), "Loratadina 10 mg");
}

// The base an edit is made on is noted before the edit, in one write with the list of edits,
// and the server's version is kept as each pushed or pulled version arrives.
TEST_F(MergedEdits, AnEditNotesTheVersionAndRecordItWasMadeOn) {
    auto [a, b] = linkedTills();
    const QString product = a.addProduct("Cetirizina", 10, 25.0);
    syncAll();
    const std::optional<EditBase> atA =
        EditBases::load(a.shop()).find(boxes::kProducts, ss(product));
    const std::optional<EditBase> atB =
        EditBases::load(b.shop()).find(boxes::kProducts, ss(product));
    ASSERT_TRUE(atA && atB);
    EXPECT_EQ(atA->version, 1);
    EXPECT_EQ(atB->version, 1);
    EXPECT_FALSE(atA->record) << "no edit waits: the record held is the base";

    const Value before = *b.shop().box(boxes::kProducts)->read(ss(product));
    ProductsRepo::update(b.shop(), product, Record{{"priceUnit", Value(40.0)}});
    const std::optional<EditBase> noted =
        EditBases::load(b.shop()).find(boxes::kProducts, ss(product));
    ASSERT_TRUE(noted && noted->record);
    EXPECT_EQ(*noted->record, before);
    b.sync();
    a.sync();
    for (TestTill* at : {&a, &b}) {
        const std::optional<EditBase> base =
            EditBases::load(at->shop()).find(boxes::kProducts, ss(product));
        ASSERT_TRUE(base);
        EXPECT_EQ(base->version, 2) << at->code().toStdString();
        EXPECT_FALSE(base->record) << at->code().toStdString();
    }
}

// The merge itself, field by field: a field changed here is the till's, one not changed the
// server's, a field taken out here stays out; a user's digest is compared by its fingerprint.
TEST(EditMerge, TakesTheFieldsChangedHereOverTheServersVersion) {
    const Record base{
        {Value("name"), Value("Velho")}, {Value("price"), Value(10)}, {Value("note"), Value("x")}};
    struct Case {
        const char* what;
        Record local;
        Record server;
        Record merged;
    };
    const std::vector<Case> cases = {
        {"changed here and there, other fields",
         Record{{Value("name"), Value("Novo")},
                {Value("price"), Value(10)},
                {Value("note"), Value("x")}},
         Record{{Value("name"), Value("Velho")},
                {Value("price"), Value(12)},
                {Value("note"), Value("x")}},
         Record{{Value("name"), Value("Novo")},
                {Value("price"), Value(12)},
                {Value("note"), Value("x")}}},
        {"the same field: this till's",
         Record{{Value("name"), Value("Velho")},
                {Value("price"), Value(11)},
                {Value("note"), Value("x")}},
         Record{{Value("name"), Value("Velho")},
                {Value("price"), Value(12)},
                {Value("note"), Value("x")}},
         Record{{Value("name"), Value("Velho")},
                {Value("price"), Value(11)},
                {Value("note"), Value("x")}}},
        {"taken out here, added there",
         Record{{Value("name"), Value("Velho")}, {Value("price"), Value(10)}},
         Record{{Value("name"), Value("Velho")},
                {Value("price"), Value(10)},
                {Value("note"), Value("x")},
                {Value("barcode"), Value("123")}},
         Record{{Value("name"), Value("Velho")},
                {Value("price"), Value(10)},
                {Value("barcode"), Value("123")}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sync::mergeEdit(boxes::kProducts, Value(c.local), Value(base), Value(c.server)),
                  Value(c.merged))
            << c.what;
    }
    // A text record is one field.
    EXPECT_EQ(sync::mergeEdit(boxes::kKv, Value("a"), Value("a"), Value("b")), Value("b"));
    EXPECT_EQ(sync::mergeEdit(boxes::kKv, Value("c"), Value("a"), Value("b")), Value("c"));

    // A digest the base keeps as a fingerprint only, and still tells unchanged from changed.
    const Record user{{Value("name"), Value("Celeste")}, {Value("passwordHash"), Value("d1")}};
    const Value view = baseView(boxes::kUsers, Value(user));
    EXPECT_NE(fieldText(view.map(), "passwordHash"), "d1");
    const Record theirs{{Value("name"), Value("Celeste")}, {Value("passwordHash"), Value("d2")}};
    EXPECT_EQ(sync::mergeEdit(boxes::kUsers, Value(user), view, Value(theirs)), Value(theirs));
}

}  // namespace
}  // namespace velastra::test
