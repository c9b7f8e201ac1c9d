// Records pulled from the server are checked before they are written: till A applies the feed
// (applyIncoming) to its real boxes in a temporary folder; the records are made at till B, a
// real till in a folder of its own, then made hostile one at a time, each followed in its batch
// by a good record. No server is needed: the changes are built as the fetch gives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "accounts/auth.h"
#include "common/box_names.h"
#include "common/shared_edits.h"
#include "expenses/expenses_repo.h"
#include "products/products_repo.h"
#include "server_fixture.h"
#include "store/settings_keys.h"
#include "sync/inbox.h"
#include "sync/record_facts.h"
#include "sync/server_link.h"
#include "sync/shared_boxes.h"
#include "sync/sync_controller.h"
#include "sync/sync_state.h"
#include "sync/ui/server_screen.h"
#include "till/receipt_numbers.h"
#include "till/sale_void.h"

namespace velastra::test {
namespace {

// Up to 2^53 a double holds every whole number exactly; 2^53 + 1 is the first it cannot. The
// forged receipt numbers below sit on this bound and one under it.
constexpr std::int64_t k2To53 = std::int64_t{1} << 53;

// A till's boxes in a folder of its own, linked under `code` to a server it never reaches
// (nothing listens on port 1).
struct Till {
    explicit Till(const QString& code) : shop(std::make_unique<Shop>(dir.path())) {
        for (const char* name : boxes::kStartupOrder) {
            shop->store().open(name);
        }
        sync::ServerLink link;
        link.host = "127.0.0.1";
        link.port = 1;
        link.database = "velastra";
        link.user = "velastra_" + code.toLower();
        link.tillCode = code;
        sync::writeServerLink(*shop, link);
    }
    // The body runs before the members go: the boxes are closed first, then the shop is destroyed,
    // then the folder with its files.
    ~Till() { shop->store().closeAll(); }

    // Declared before `shop` because members are built in this order: the constructor hands
    // dir.path() to the Shop, so the folder has to exist by then. It also outlives the shop on the
    // way out.
    QTemporaryDir dir;
    std::unique_ptr<Shop> shop;
};

// A change carries its record as a store entry, key and value encoded together, so the test
// encodes it the same way and copies the bytes into a string.
std::string entryOf(const std::string& key, const Value& value) {
    store::Bytes bytes;
    store::encodeEntry(bytes, key, &value);
    return {bytes.begin(), bytes.end()};
}

// `till` is the sender as the feed names it, apart from any "till" field inside the record; the
// forged sales set the two separately. Facts stay empty here, and only the test of facts fills
// them in afterwards.
sync::IncomingChange changeOf(const char* box, const std::string& key, const Value& value,
                              std::int64_t feed, const std::string& till = "B") {
    return {box, key, entryOf(key, value), till, feed, {}};
}

// Nothing too for a box the shop does not have.
std::optional<Value> heldAt(Shop& shop, const std::string& box, const std::string& key) {
    // The name is checked first, so shop.box() is never asked for an unshared one such as "tills".
    // It then reads as nothing both before and after, and the comparison in the loop still holds.
    return sync::isSharedBox(box) ? shop.box(box)->read(key) : std::nullopt;
}

// Takes the record by value, so the caller's own stays as it was, and calls can be nested to
// change several fields, as with "till" and then "receiptNo".
Record with(Record record, const char* field, Value value) {
    record.set(field, std::move(value));
    return record;
}

// The hostile changes are made from the fixture's records: its members are theirs to read.
class PulledRecords : public ::testing::Test {
public:
    // B makes real records first, and A then gets them through applyIncoming itself, so the
    // hostile changes meet records that A holds in the same form as any pulled one.
    void SetUp() override {
        Auth::createFirstAdmin(*b.shop, "Dona", "senha-forte", "dona");
        product = ss(ProductsRepo::create(*b.shop, "Paracetamol 500mg", 50, QDate(2030, 1, 1), 10.0,
                                          100.0, 10, "u_admin"));
        // Two of the 50 units are sold, which leaves the 48 that stockAtA() must give here and
        // after every hostile record.
        sale = ss(sellAt(*b.shop, "B", qs(product), 2));
        // Till A holds all of B's records, as its pulls left them.
        std::vector<sync::IncomingChange> all;
        // Feed numbers run on from 1 across the four boxes, in this order, and `feed` keeps the
        // last one given out. The tests go on from there with ++feed.
        for (const char* box : {boxes::kUsers, boxes::kProducts, boxes::kStockLog, boxes::kSales}) {
            for (const auto& [key, value] : boxContents(*b.shop, box)) {
                all.push_back(changeOf(box, key, value, ++feed));
                // Compared as std::string because two C strings under == would compare addresses,
                // not text. If the log holds several movements, the last key met is the one kept.
                if (box == std::string(boxes::kStockLog)) {
                    movement = key;
                }
                if (box == std::string(boxes::kUsers)) {
                    user = key;
                }
            }
        }
        // A fatal failure in SetUp keeps the test body from running, so no test starts from an A
        // that lacks B's records.
        ASSERT_EQ(sync::applyIncoming(*a.shop, all, "A").refused, 0u);
        ASSERT_EQ(boxContents(*a.shop, boxes::kSales).size(), 1u);
        ASSERT_EQ(stockAtA(), 48);
        // Taken once A holds B's log: a refused change must leave A with exactly this many
        // movements.
        movementsAtA = boxContents(*a.shop, boxes::kStockLog).size();
    }

    Record recordOfB(const char* box, const std::string& key) {
        return b.shop->box(box)->read(key)->map();
    }
    // B's sale under another key, as a forger would copy it.
    Record saleCopy(const std::string& id) {
        // The callers use the same id as the box key, so key and "id" still agree and the forged
        // field is what sets the copy apart from a good sale.
        return with(recordOfB(boxes::kSales, sale), "id", Value(id));
    }
    qint64 stockAtA() { return fieldWhole(*ProductsRepo::get(*a.shop, qs(product)), "stock"); }
    // Loaded from A's shop at each call, so it shows what the last applyIncoming stored and not an
    // earlier copy.
    sync::SyncState stateOfA() { return sync::SyncState::load(*a.shop); }
    // A good record to follow a hostile one: a new product of B's.
    sync::IncomingChange goodProduct(std::int64_t at) {
        // Each call makes another product, so finding its key at A proves that this batch was
        // applied and not an earlier one. Its stock is 0 because only the product is sent, with no
        // movements to account for any units.
        const std::string id = ss(ProductsRepo::create(
            *b.shop, "Ibuprofeno 400mg", 0, QDate(2030, 1, 1), 5.0, 50.0, 10, "u_admin"));
        return changeOf(boxes::kProducts, id, *b.shop->box(boxes::kProducts)->read(id), at);
    }
    std::string detailsOfTheServerScreen() {
        // Controller and screen are built anew on each call, after the changes were applied. If no
        // label starts with "Caixa A" the text stays empty, and the callers' search for a count
        // fails on it.
        sync::SyncController controller(*a.shop, a.dir.filePath("server.pgpass"));
        ServerScreen screen(*a.shop, controller);
        QString text;
        for (QLabel* label : screen.findChildren<QLabel*>()) {
            if (label->text().startsWith("Caixa A")) {
                text = label->text();
            }
        }
        return ss(text);
    }

    Till a{"A"};
    Till b{"B"};
    std::string product, sale, movement, user;
    // The last feed number given out. It is raised before use, so each change comes after all
    // those before it.
    std::int64_t feed = 0;
    std::size_t movementsAtA = 0;
};

// One hostile change, made from B's good records; where it would land at A.
struct Hostile {
    const char* what;
    // Called when its case runs, not when the table is built, so it reads B's records as they are
    // then. Most cases use the number given; the two about feed numbers put their own in its
    // place.
    std::function<sync::IncomingChange(PulledRecords&, std::int64_t feed)> make;
};

// Each case sends a pair in one batch, the hostile record at feed n and a good one at n + 1. The
// first must leave no trace but a count of one, and the second must be written and the feed left
// at n + 1.
TEST_F(PulledRecords, HostileRecordsAreLeftOutCountedAndShownAndTheFeedMovesOnToTheNextGoodOne) {
    // 300 × 1024 is 307,200 bytes, above the 262,144 of 256 KiB with the name alone.
    const std::string big(300 * 1024, 'x');
    const std::vector<Hostile> hostile = {
        {"a product over 256 KiB",
         [&](PulledRecords& t, std::int64_t at) {
             return changeOf(boxes::kProducts, t.product,
                             with(t.recordOfB(boxes::kProducts, t.product), "name", Value(big)),
                             at);
         }},
        {"a product name over the catalogue's bound",
         [&](PulledRecords& t, std::int64_t at) {
             // At 201 letters the record is far below 256 KiB, so it is the name's own bound that
             // is tried here and not the size of the record.
             return changeOf(boxes::kProducts, t.product,
                             with(t.recordOfB(boxes::kProducts, t.product), "name",
                                  Value(std::string(201, 'a'))),
                             at);
         }},
        {"a product with a price in text",
         [](PulledRecords& t, std::int64_t at) {
             return changeOf(
                 boxes::kProducts, t.product,
                 with(t.recordOfB(boxes::kProducts, t.product), "priceUnit", Value("25,00")), at);
         }},
        {"a product with a stock of 2.5 units",
         [](PulledRecords& t, std::int64_t at) {
             // Right type in the loose sense, a number, but stock is read as whole units, so a
             // fraction has to be caught as well as text.
             return changeOf(boxes::kProducts, t.product,
                             with(t.recordOfB(boxes::kProducts, t.product), "stock", Value(2.5)),
                             at);
         }},
        {"a user with the role \"dono\"",
         [](PulledRecords& t, std::int64_t at) {
             return changeOf(boxes::kUsers, t.user,
                             with(t.recordOfB(boxes::kUsers, t.user), "role", Value("dono")), at);
         }},
        {"a user whose digest is no digest",
         [](PulledRecords& t, std::int64_t at) {
             return changeOf(
                 boxes::kUsers, t.user,
                 with(t.recordOfB(boxes::kUsers, t.user), "passwordHash", Value("senha-forte")),
                 at);
         }},
        {"a user whose Argon2id digest is cut short",
         [](PulledRecords& t, std::int64_t at) {
             // The head is well formed, with version, memory, passes and lanes, but it ends where
             // the salt and the hash should follow. A check of the prefix alone would let it
             // through.
             return changeOf(boxes::kUsers, t.user,
                             with(t.recordOfB(boxes::kUsers, t.user), "passwordHash",
                                  Value("$argon2id$v=19$m=19456,t=2,p=1$")),
                             at);
         }},
        {"a sale whose till is a number",
         [](PulledRecords& t, std::int64_t at) {
             return changeOf(boxes::kSales, "s_forged1",
                             with(t.saleCopy("s_forged1"), "till", Value(7)), at);
         }},
        {"a sale whose receipt number is text",
         [](PulledRecords& t, std::int64_t at) {
             return changeOf(boxes::kSales, "s_forged2",
                             with(t.saleCopy("s_forged2"), "receiptNo", Value("12")), at);
         }},
        {"a sale whose items are no list of lines",
         [](PulledRecords& t, std::int64_t at) {
             // The field is a list as it should be, but its one element is text and not a record,
             // so the check has to look inside the list.
             return changeOf(boxes::kSales, "s_forged3",
                             with(t.saleCopy("s_forged3"), "items",
                                  Value(store::ValueList{Value("Paracetamol")})),
                             at);
         }},
        {"the removal of a sale",
         [](PulledRecords& t, std::int64_t at) {
             // An absent entry stands for a removal. The key is one A holds, so a removal carried
             // out would show as a difference from `before`.
             return sync::IncomingChange{boxes::kSales, t.sale, std::nullopt, "B", at, {}};
         }},
        {"a sale rewritten with another total",
         [](PulledRecords& t, std::int64_t at) {
             return changeOf(boxes::kSales, t.sale,
                             with(t.recordOfB(boxes::kSales, t.sale), "total", Value(0.01)), at);
         }},
        {"a void that also changes the sale's total",
         [](PulledRecords& t, std::int64_t at) {
             // The three void fields are filled in as for a real void, which the next test shows
             // to be accepted. The changed total is what must sink this one.
             Record voided = with(t.recordOfB(boxes::kSales, t.sale), "total", Value(0.01));
             voided.set("voidedAt", Value("2030-01-01T10:00:00.000"));
             voided.set("voidedBy", Value("u_admin"));
             voided.set("voidReason", Value("Erro"));
             return changeOf(boxes::kSales, t.sale, voided, at);
         }},
        {"the removal of a movement",
         [](PulledRecords& t, std::int64_t at) {
             return sync::IncomingChange{boxes::kStockLog, t.movement, std::nullopt, "B", at, {}};
         }},
        {"a movement rewritten with another change",
         [](PulledRecords& t, std::int64_t at) {
             // Taken as it is, this would break the rule that a product's stock is the sum of its
             // movements, which the loop checks by the stock of 48.
             return changeOf(boxes::kStockLog, t.movement,
                             with(t.recordOfB(boxes::kStockLog, t.movement), "quantityChange",
                                  Value(qint64{100000})),
                             at);
         }},
        {"a record with feed number 9e18",
         [](PulledRecords& t, std::int64_t) {
             sync::IncomingChange change = t.goodProduct(0);
             // It fits a 64-bit integer, whose largest value is about 9.22e18, so parsing does not
             // stop it. Were A's feed moved there, every real change to come would lie behind it.
             change.feed = 9'000'000'000'000'000'000;
             return change;
         }},
        {"a record with feed number 0",
         [](PulledRecords& t, std::int64_t) {
             sync::IncomingChange change = t.goodProduct(0);
             change.feed = 0;
             return change;
         }},
        {"a sale of this till's code with receipt number 2^53",
         [](PulledRecords& t, std::int64_t at) {
             // The record says till A while the sender is C, and the number is 2^53 itself.
             Record forged = with(t.saleCopy("s_forged4"), "till", Value("A"));
             return changeOf(boxes::kSales, "s_forged4",
                             with(forged, "receiptNo", Value(qint64{k2To53})), at, "C");
         }},
        {"a sale of this till's code not made here, receipt number 2^53 - 1",
         [](PulledRecords& t, std::int64_t at) {
             // Here sender and record both say A and the number is one below 2^53. What remains
             // wrong is that A, a till going on, does not hold this sale of its own.
             Record forged = with(t.saleCopy("s_forged5"), "till", Value("A"));
             return changeOf(boxes::kSales, "s_forged5",
                             with(forged, "receiptNo", Value(qint64{k2To53 - 1})), at, "A");
         }},
        {"a shared setting of the wrong type",
         [](PulledRecords&, std::int64_t at) {
             return changeOf(boxes::kKv, settings::kLowStockThreshold, Value("muito"), at);
         }},
        {"an expense whose amount is text",
         [](PulledRecords& t, std::int64_t at) {
             // A real expense of B's whose amount is turned from the number 1500.0 into the text
             // "1500": the digits agree and the type alone is wrong.
             const std::string id = ss(ExpensesRepo::create(*t.b.shop, "Luz", "u_admin", 1500.0));
             return changeOf(
                 boxes::kExpenses, id,
                 with(t.b.shop->box(boxes::kExpenses)->read(id)->map(), "amount", Value("1500")),
                 at);
         }},
        {"a drawer record of no known kind",
         [](PulledRecords&, std::int64_t at) {
             // Written out by hand, as B has opened no drawer here. The other fields are filled in
             // so that the kind is what stands out.
             return changeOf(boxes::kCashSessions, "c_1",
                             Value(Record{{"id", Value("c_1")},
                                          {"kind", Value("roubo")},
                                          {"userId", Value("u_admin")},
                                          {"date", Value("2030-01-01T10:00:00.000")},
                                          {"float", Value(0.0)}}),
                             at);
         }},
        {"a record of a box this shop does not have",
         [](PulledRecords&, std::int64_t at) {
             return changeOf("tills", "A", Value(Record{{"id", Value("A")}}), at);
         }},
    };

    // The running total over all cases, to set against the stored count; applied.refused counts
    // one batch and so is 1 each time.
    std::int64_t refused = 0;
    for (const Hostile& each : hostile) {
        SCOPED_TRACE(each.what);
        // Its own statement, so the hostile record gets the lower number. The two cases with a
        // feed of their own leave that number unused, and the feed must pass over the gap to the
        // good record.
        const sync::IncomingChange bad = each.make(*this, ++feed);
        // Nothing for a forged key, the present value for a key A holds. One comparison after the
        // batch covers both "not added" and "not changed".
        const std::optional<Value> before = heldAt(*a.shop, bad.box, bad.key);
        const sync::IncomingChange good = goodProduct(++feed);

        // The hostile record goes first: if the batch stopped at it, the good one would not be
        // written.
        const sync::Applied applied = sync::applyIncoming(*a.shop, {bad, good}, "A");

        EXPECT_EQ(heldAt(*a.shop, bad.box, bad.key), before) << "nothing written";
        EXPECT_EQ(applied.refused, 1u);
        EXPECT_EQ(stateOfA().refused, ++refused);
        EXPECT_EQ(stateOfA().feed, feed) << "the feed moved past it to the good record";
        EXPECT_TRUE(heldAt(*a.shop, boxes::kProducts, good.key)) << "the next good record applied";
        EXPECT_EQ(stockAtA(), 48) << "the product's stock is its movements' sum";
        EXPECT_EQ(boxContents(*a.shop, boxes::kStockLog).size(), movementsAtA);
    }

    // An out-of-range feed offered again at the next fetch is not counted again.
    sync::IncomingChange far = goodProduct(0);
    // The product is a new one under the same number as in the loop, so its key was never seen
    // before, and still the count stays.
    far.feed = 9'000'000'000'000'000'000;
    sync::applyIncoming(*a.shop, {far}, "A");
    EXPECT_EQ(stateOfA().refused, refused);
    EXPECT_EQ(stateOfA().feed, feed);

    // The forged sales under A's code did not move its receipt numbers: it sells, from 1.
    const QString aspirin =
        ProductsRepo::create(*a.shop, "Aspirina", 10, QDate(2030, 1, 1), 3.0, 30.0, 10, "u_admin");
    // Had the forged 2^53 - 1 been taken as A's highest number, this sale would not get 1.
    const QString ownSale = sellAt(*a.shop, "A", aspirin, 1);
    EXPECT_EQ(fieldWhole(a.shop->box(boxes::kSales)->read(ss(ownSale))->map(), "receiptNo"), 1);

    const std::string details = detailsOfTheServerScreen();
    // One refusal for each of the 23 cases in the table, so the screen has to show 23.
    EXPECT_NE(details.find("Registos recusados do servidor: " + std::to_string(refused)),
              std::string::npos)
        << details;
}

TEST_F(PulledRecords, AVoidOfASaleHeldHereIsAppliedAndSoIsAVoidLostToAnotherTills) {
    // B voids its sale: the raised stage reaches A.
    voidSale(*b.shop, qs(sale), "Erro", "u_admin");
    const Record voidedAtB = recordOfB(boxes::kSales, sale);
    // Unlike the rewritten totals above, this changes a sale A already holds and is accepted,
    // because the void is the only thing that differs.
    sync::Applied applied = sync::applyIncoming(
        *a.shop, {changeOf(boxes::kSales, sale, Value(voidedAtB), ++feed)}, "A");
    EXPECT_EQ(applied.refused, 0u);
    EXPECT_EQ(heldAt(*a.shop, boxes::kSales, sale), Value(voidedAtB));

    // Another till voided it too, later: its void is the one that lost, and A takes its version
    // of the void.
    Record voidedElsewhere = voidedAtB;
    // Only the voider differs, and the change comes from C. A already holds a void by now, so this
    // shows that one void can take the place of another.
    voidedElsewhere.set("voidedBy", Value("u_outro"));
    applied = sync::applyIncoming(
        *a.shop, {changeOf(boxes::kSales, sale, Value(voidedElsewhere), ++feed, "C")}, "A");
    EXPECT_EQ(applied.refused, 0u);
    EXPECT_EQ(heldAt(*a.shop, boxes::kSales, sale), Value(voidedElsewhere));
}

TEST_F(PulledRecords, ASaleUnderThisTillsCodeNotHeldHereIsTakenOnlyWhenFillingItsOwnPast) {
    // B's sale again, under A's code with receipt number 7, a number A has not reached.
    const Record ownPast =
        with(with(saleCopy("s_own7"), "till", Value("A")), "receiptNo", Value(qint64{7}));
    // The refusing round comes first and writes nothing, so the second round starts from the same
    // A without the sale. Each round takes a new feed number, as the first has already moved the
    // feed on.
    for (const bool filling : {false, true}) {
        SCOPED_TRACE(filling ? "filling its own past" : "a till going on");
        const sync::Applied applied = sync::applyIncoming(
            *a.shop, {changeOf(boxes::kSales, "s_own7", Value(ownPast), ++feed, "A")}, "A",
            filling);
        EXPECT_EQ(applied.refused, filling ? 0u : 1u);
        EXPECT_EQ(heldAt(*a.shop, boxes::kSales, "s_own7").has_value(), filling);
        // After the refusal the highest number stays 0; once the sale is taken it is 7, so A's own
        // next one cannot repeat it.
        EXPECT_EQ(a.shop->part<ReceiptNumbers>().highest(), filling ? 7 : 0)
            << "a replacement goes on after its own numbers";
    }
}

// Facts are a summary sent beside the entry. Each case edits the summary alone, and A must write
// the entry as it came while counting the mismatch, which is not a refusal.
TEST_F(PulledRecords, FactsThatDisagreeWithTheEntryAreCountedAndShownAndTheEntryIsStillWritten) {
    const std::string productAtB = product;
    // Each case: a new sale of B's, sent with its facts as B summed them, changed so.
    struct Facts {
        const char* what;
        std::function<void(QJsonObject&)> change;
        bool agree;
    };
    const std::vector<Facts> cases = {
        {"as summed", [](QJsonObject&) {}, true},
        {"another total", [](QJsonObject& f) { f["cents"] = qint64{100'000'000'000}; }, false},
        {"another payment", [](QJsonObject& f) { f["pay"] = "dinheiro"; }, false},
        {"another product's line",
         [](QJsonObject& f) {
             // toArray() and toObject() give copies, so the changed line has to be put back into
             // the array and the array into the facts; without both steps the edit would be lost.
             QJsonArray items = f["items"].toArray();
             QJsonObject line = items[0].toObject();
             line["id"] = "p_outro";
             items[0] = line;
             f["items"] = items;
         },
         false},
        {"more units on a line",
         [](QJsonObject& f) {
             QJsonArray items = f["items"].toArray();
             QJsonObject line = items[0].toObject();
             // The sale is of one unit, so 2000 cannot match its line.
             line["units"] = 2000;
             items[0] = line;
             f["items"] = items;
         },
         false},
        {"a line renamed since",
         [](QJsonObject& f) {
             QJsonArray items = f["items"].toArray();
             QJsonObject line = items[0].toObject();
             // The name at the sale has no space before "mg". This case must still agree: a line's
             // name may differ without being counted.
             line["name"] = "Paracetamol 500 mg";
             items[0] = line;
             f["items"] = items;
         },
         true},
    };
    std::int64_t disagreeing = 0;
    for (const Facts& each : cases) {
        SCOPED_TRACE(each.what);
        // A new sale for each case, so A never holds the key beforehand. Six cases at one unit
        // each stay well within the 48 that B has left.
        const std::string id = ss(sellAt(*b.shop, "B", qs(productAtB), 1));
        const Value stored = *b.shop->box(boxes::kSales)->read(id);
        // The value alone is encoded here, without the key that entryOf adds, since recordFacts is
        // given the box and the value's bytes.
        const store::Bytes bytes = store::encodeValue(stored);
        QJsonObject facts =
            QJsonDocument::fromJson(
                QByteArray::fromStdString(sync::recordFacts(*b.shop, boxes::kSales, bytes).json))
                .object();
        // An empty object would mean there were no facts or that they did not parse, and the edits
        // below would then try nothing.
        ASSERT_FALSE(facts.isEmpty());
        each.change(facts);
        sync::IncomingChange change = changeOf(boxes::kSales, id, stored, ++feed);
        change.facts = QJsonDocument(facts).toJson(QJsonDocument::Compact).toStdString();

        const sync::Applied applied = sync::applyIncoming(*a.shop, {change}, "A");

        EXPECT_EQ(applied.refused, 0u);
        EXPECT_EQ(heldAt(*a.shop, boxes::kSales, id), stored) << "the entry is what the till wrote";
        // Reaches 4 by the end: total, payment, product and units disagree, while the untouched
        // facts and the renamed line agree.
        disagreeing += each.agree ? 0 : 1;
        EXPECT_EQ(applied.factsDisagreeing, each.agree ? 0u : 1u);
        EXPECT_EQ(stateOfA().factsDisagreeing, disagreeing);
    }
    const std::string details = detailsOfTheServerScreen();
    EXPECT_NE(details.find("Registos cujos factos não conferem: " + std::to_string(disagreeing)),
              std::string::npos)
        << details;
    EXPECT_EQ(details.find("Registos recusados"), std::string::npos)
        << "nothing was refused, and the screen says nothing of it";
}

}  // namespace
}  // namespace velastra::test

int main(int argc, char** argv) {
    // Set before the QApplication is built, because Qt picks its platform plugin there. The server
    // screen can then be made on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
