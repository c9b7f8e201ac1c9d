/*
 * Checks how ProductsRepo creates, changes, finds, lists and removes products, together with the
 * stock movements those changes log. create and adjustStock set the stock and log the difference,
 * update refuses a different stock, and remove leaves earlier movements alone. Many tests read the
 * raw record back from its box, often after a reopen, and compare field order and value kind as
 * well as content. The fixture's now drives ids and timestamps, so tests move it forward when two
 * moments must be told apart. parseDate needs no store and is tested on its own.
 */
#include "products/products_repo.h"

#include <QRegularExpression>

#include <optional>

#include "common/repo_error.h"
#include "common/utils.h"
#include "products/stock_log_repo.h"
#include "repo_fixture.h"
#include "store/store_error.h"

namespace velastra::test {
namespace {

using store::Value;
using Type = Value::Type;

// Adds a way past the repository, for records that create cannot make, such as one with a real
// stock or with no stock at all.
class ProductsRepoTest : public RepoFixture {
protected:
    // A product written straight into the box, so that its stock may be of any kind.
    void putProduct(const QString& id, std::optional<Value> stock) {
        Record product{{"id", textValue(id)}, {"name", "Benuron"}};
        // With no stock given the field is left out, not stored as null; adjustStock must then add
        // it at the end of the record.
        if (stock) {
            product.set("stock", *stock);
        }
        product.set("expiry", "2026-01-31");
        product.set("priceUnit", 12.5);
        // Older than the fixture's clock, so a refreshed updatedAt can be told from an untouched
        // one.
        product.set("updatedAt", "2025-01-01T08:00:00.000");
        // Writes under the same key each time, so a loop that calls this starts every round from a
        // fresh record.
        box(boxes::kProducts)->write(ss(id), product);
    }
};

TEST_F(ProductsRepoTest, CreateStoresEveryFieldInOrderWithItsKind) {
    const QString id = ProductsRepo::create(shop(), QStringLiteral("  Paracetamol 500mg\u00A0\t"),
                                            0, QDate(2025, 7, 4), 25, 0, 0, "u_admin");
    // An id is "p_", the creation time in milliseconds, and six characters from an alphabet
    // without I, O, 0 and 1, which are easily misread.
    const QRegularExpression idForm(QStringLiteral("^p_(\\d+)_[A-HJ-NP-Z2-9]{6}$"));
    const auto match = idForm.match(id);
    ASSERT_TRUE(match.hasMatch()) << id.toStdString();
    // The id's time must come from the same clock as createdAt and updatedAt, checked below.
    EXPECT_EQ(match.captured(1).toLongLong(), now.toMSecsSinceEpoch());

    reopen();
    const Record product = stored(boxes::kProducts, id);
    // The order of the fields is part of what is checked, not just their presence.
    EXPECT_EQ(fieldNames(product),
              (std::vector<std::string>{"id", "name", "stock", "expiry", "priceUnit", "priceBox",
                                        "unitsPerBox", "createdAt", "updatedAt"}));
    EXPECT_EQ(*product.get("id"), Value(ss(id)));
    EXPECT_EQ(*product.get("name"), Value("Paracetamol 500mg"));
    EXPECT_EQ(*product.get("stock"), Value(0));
    EXPECT_EQ(*product.get("expiry"), Value("2025-07-04"));
    // 25 must come back as the real 25.0, and 0 units per box as the whole number 0.
    EXPECT_EQ(product.get("priceUnit")->type(), Type::Real);
    EXPECT_EQ(product.get("priceUnit")->real(), 25.0);
    EXPECT_EQ(product.get("priceBox")->type(), Type::Real);
    EXPECT_EQ(product.get("priceBox")->real(), 0.0);
    EXPECT_EQ(product.get("unitsPerBox")->type(), Type::Whole);
    EXPECT_EQ(product.get("unitsPerBox")->whole(), 0);
    EXPECT_EQ(*product.get("createdAt"), Value("2025-07-04T09:30:00.250"));
    EXPECT_EQ(*product.get("updatedAt"), Value("2025-07-04T09:30:00.250"));
}

// A barcode is trimmed before it is judged: two blanks count as none and leave the field out,
// while " 5601234567890 " is stored and found without its blanks.
TEST_F(ProductsRepoTest, ABarcodeGoesAfterTheOtherFieldsAndOnlyWhenSet) {
    const QString plain =
        ProductsRepo::create(shop(), "Benuron", 0, QDate(2026, 1, 31), 12.5, 0, 0, "u_admin", "  ");
    // Gives the second product a different time in its id.
    now = now.addMSecs(1);
    const QString coded = ProductsRepo::create(shop(), "Brufen", 0, QDate(2026, 1, 31), 7, 0, 0,
                                               "u_admin", " 5601234567890 ");
    reopen();
    const std::vector<std::string> specified = {"id",          "name",      "stock",
                                                "expiry",      "priceUnit", "priceBox",
                                                "unitsPerBox", "createdAt", "updatedAt"};
    EXPECT_EQ(fieldNames(stored(boxes::kProducts, plain)), specified);
    std::vector<std::string> withBarcode = specified;
    withBarcode.push_back("barcode");
    EXPECT_EQ(fieldNames(stored(boxes::kProducts, coded)), withBarcode);
    EXPECT_EQ(*stored(boxes::kProducts, coded).get("barcode"), Value("5601234567890"));
    EXPECT_EQ(fieldText(*ProductsRepo::findByBarcode(shop(), "5601234567890"), "id"), coded);
    // The code differs in its last digit only, so a match on part of a barcode would show here.
    EXPECT_FALSE(ProductsRepo::findByBarcode(shop(), "5601234567891").has_value());

    // Given by update, and taken away again by an empty one.
    ProductsRepo::update(shop(), plain, Record{{"barcode", "ABC123"}});
    EXPECT_EQ(fieldText(stored(boxes::kProducts, plain), "barcode"), "ABC123");
    // An empty barcode removes the field instead of storing an empty text, so the record is back
    // to its nine fields.
    ProductsRepo::update(shop(), plain, Record{{"barcode", ""}});
    EXPECT_EQ(fieldNames(stored(boxes::kProducts, plain)), specified);
}

// The shape is 4 to 32 plain letters or digits. The rows try 3 characters, 33 characters, a hyphen
// and an accented letter, which is refused although it is a letter. The first row has a good shape
// but belongs to Brufen, and the refusal names that product.
TEST_F(ProductsRepoTest, RefusesABarcodeOfAnotherProductOrOfTheWrongShape) {
    const QString brufen = ProductsRepo::create(shop(), "Brufen 400", 0, QDate(2026, 1, 31), 7, 0,
                                                0, "u_admin", "5601234567890");
    const QString benuron =
        ProductsRepo::create(shop(), "Benuron", 0, QDate(2026, 1, 31), 12.5, 0, 0, "u_admin");
    const std::size_t before = box(boxes::kProducts)->count();
    const struct {
        const char* code;
        const char* refusal;
    } cases[] = {
        {"5601234567890", "Código de barras já usado por Brufen 400."},
        {"123", "Código de barras inválido: use 4 a 32 letras ou dígitos."},
        {"12345678901234567890123456789012X",
         "Código de barras inválido: use 4 a 32 letras ou dígitos."},
        {"5601-2345", "Código de barras inválido: use 4 a 32 letras ou dígitos."},
        {"ÁBCD", "Código de barras inválido: use 4 a 32 letras ou dígitos."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QString::fromUtf8(c.code);
        // The first attempt goes through create and the second through update, since both must
        // refuse the same code with the same sentence.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                if (attempt == 0) {
                    ProductsRepo::create(shop(), "Outro", 0, QDate(2026, 1, 31), 1, 0, 0, "u_admin",
                                         code);
                } else {
                    ProductsRepo::update(shop(), benuron, Record{{"barcode", textValue(code)}});
                }
                // Reached only when neither call threw, so a code that is wrongly accepted fails
                // the test instead of passing unnoticed.
                ADD_FAILURE() << "accepted";
            } catch (const RepoError& refusal) {
                EXPECT_EQ(refusal.sentence(), QString::fromUtf8(c.refusal));
            }
        }
    }
    // Neither path may leave a trace: no "Outro" was stored, and Benuron still has no barcode
    // field.
    EXPECT_EQ(box(boxes::kProducts)->count(), before);
    EXPECT_EQ(stored(boxes::kProducts, benuron).get("barcode"), nullptr);
    // A product keeps its own barcode when saved again.
    ProductsRepo::update(shop(), brufen,
                         Record{{"barcode", "5601234567890"}, {"name", "Brufen 600"}});
    EXPECT_EQ(fieldText(stored(boxes::kProducts, brufen), "name"), "Brufen 600");
}

// A name made of blanks is stored as an empty text; create does not refuse it.
TEST_F(ProductsRepoTest, CreateTrimsUnicodeWhiteSpaceAndByteOrderMarks) {
    const struct {
        QString given;
        std::string kept;
    } cases[] = {
        {QStringLiteral(" \t Benuron \n"), "Benuron"},
        {QStringLiteral("\uFEFFBenuron\u3000"), "Benuron"},
        {QStringLiteral("\u2003Vitamina C 1 g\u00A0"), "Vitamina C 1 g"},
        {QStringLiteral("   "), ""},
    };
    for (const auto& c : cases) {
        const QString id =
            ProductsRepo::create(shop(), c.given, 0, QDate(2026, 1, 1), 1, 0, 0, "u1");
        EXPECT_EQ(stored(boxes::kProducts, id).get("name")->text(), c.kept);
    }
}

// A starting stock of -3 is stored as given but logs no movement, and neither does 0.
TEST_F(ProductsRepoTest, CreateLogsOnlyAnInitialStockAboveZero) {
    const struct {
        qint64 initialStock;
        bool logged;
    } cases[] = {{0, false}, {12, true}, {-3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.initialStock);
        // Empties the log, so that the count below covers only this row's product.
        box(boxes::kStockLog)->removeAll(box(boxes::kStockLog)->keys());
        const QString id =
            ProductsRepo::create(shop(), QStringLiteral(" Amoxicilina "), c.initialStock,
                                 QDate(2026, 3, 1), 8.5, 80, 10, "u_farm");
        EXPECT_EQ(stored(boxes::kProducts, id).get("stock")->whole(), c.initialStock);
        const auto movements = StockLogRepo::list(shop());
        ASSERT_EQ(movements.size(), c.logged ? 1U : 0U);
        if (c.logged) {
            const Record& movement = movements.front();
            EXPECT_EQ(fieldText(movement, "productId"), id);
            // The movement carries the trimmed name, the same one as the stored product.
            EXPECT_EQ(fieldText(movement, "productName"), "Amoxicilina");
            EXPECT_EQ(*movement.get("quantityChange"), Value(c.initialStock));
            EXPECT_EQ(fieldText(movement, "reason"), "Entrada Inicial");
            EXPECT_EQ(fieldText(movement, "userId"), "u_farm");
        }
    }
}

// The movement logs the change made, so that the stock stays the sum of its movements.
TEST_F(ProductsRepoTest, AdjustStockFloorsAtZeroAndLogsTheChangeMade) {
    // The logged figure is the kept stock minus the old one. From 3, a change of -5 would give -2,
    // so 0 is kept and -3 logged. From -2, a change of 1 gives -1, so 0 is kept and 2 logged, more
    // than was asked for. A stock of 7.9 counts as 7, so adding 1 keeps 8 and logs 1.
    const struct {
        std::optional<Value> stock;
        qint64 change;
        qint64 kept;
        qint64 logged;
    } cases[] = {
        {Value(3), -5, 0, -3},   {Value(3), 24, 27, 24}, {Value(3), 0, 3, 0},
        {Value(5), -5, 0, -5},   {Value(7.9), 1, 8, 1},  // a real stock counts by its whole part
        {std::nullopt, 4, 4, 4},                         // a missing stock counts as 0
        {Value(-2), 1, 0, 2},    {Value(0), -4, 0, 0},   // nothing to take: no movement
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        box(boxes::kStockLog)->removeAll(box(boxes::kStockLog)->keys());
        putProduct("p_1", c.stock);
        // Moves the clock, so updatedAt and the movement's date can be tied to this very call.
        now = now.addSecs(60);
        ProductsRepo::adjustStock(shop(), "p_1", c.change, "Venda", "u_caixa");

        reopen();
        const Record product = stored(boxes::kProducts, "p_1");
        // The record keeps its field order; a stock that was missing is added at the end.
        const std::vector<std::string> order =
            c.stock ? std::vector<std::string>{"id",     "name",      "stock",
                                               "expiry", "priceUnit", "updatedAt"}
                    : std::vector<std::string>{"id",        "name",      "expiry",
                                               "priceUnit", "updatedAt", "stock"};
        EXPECT_EQ(fieldNames(product), order);
        // The stock is written back as a whole number even when it was real before, as in the 7.9
        // row.
        EXPECT_EQ(product.get("stock")->type(), Type::Whole);
        EXPECT_EQ(product.get("stock")->whole(), c.kept);
        EXPECT_EQ(fieldText(product, "updatedAt"), Utils::timestamp(now));
        const auto movements = StockLogRepo::list(shop());
        if (c.logged == 0) {
            EXPECT_TRUE(movements.empty());
            // Nothing was logged, so there is no first movement for the checks below to read.
            continue;
        }
        ASSERT_EQ(movements.size(), 1U);
        EXPECT_EQ(*movements[0].get("quantityChange"), Value(c.logged));
        EXPECT_EQ(fieldText(movements[0], "productId"), "p_1");
        EXPECT_EQ(fieldText(movements[0], "productName"), "Benuron");
        EXPECT_EQ(fieldText(movements[0], "reason"), "Venda");
        EXPECT_EQ(fieldText(movements[0], "userId"), "u_caixa");
        EXPECT_EQ(fieldText(movements[0], "date"), Utils::timestamp(now));
    }
}

TEST_F(ProductsRepoTest, RefusesAMissingProductAndStoresNothing) {
    putProduct("p_1", Value(3));
    // The key exists but holds a text. adjustStock and update must treat that like a missing
    // product and leave the text alone.
    box(boxes::kProducts)->write("p_text", "not a record");
    // The size is compared as well as the count, because overwriting an existing key would leave
    // the count at 2.
    const auto productsSize = box(boxes::kProducts)->fileSize();
    const Record changes{{"name", "Outro"}};
    // Each entry is one call to be refused. They capture changes by reference, which holds as long
    // as they run inside this test.
    const std::function<void()> attempts[] = {
        [this] { ProductsRepo::adjustStock(shop(), "p_missing", 5, "Compra", "u1"); },
        [this] { ProductsRepo::adjustStock(shop(), "p_text", 5, "Compra", "u1"); },
        [this, &changes] { ProductsRepo::update(shop(), "p_missing", changes); },
        [this, &changes] { ProductsRepo::update(shop(), "p_text", changes); },
    };
    for (const auto& attempt : attempts) {
        try {
            attempt();
            ADD_FAILURE() << "no refusal";
        } catch (const RepoError& refusal) {
            EXPECT_EQ(refusal.sentence(), QStringLiteral("Produto não encontrado."));
            // errorText puts "Exception: " in front of the plain sentence, so the two forms are
            // checked apart.
            EXPECT_EQ(errorText(refusal), QStringLiteral("Exception: Produto não encontrado."));
        }
    }
    EXPECT_EQ(box(boxes::kProducts)->fileSize(), productsSize);
    EXPECT_EQ(box(boxes::kProducts)->count(), 2U);
    EXPECT_TRUE(box(boxes::kStockLog)->isEmpty());
}

// A form may send the stock back unchanged along with other edits. Equality goes by numeric value,
// so 5.0 matches a stored 5, but the text "5" and null do not.
TEST_F(ProductsRepoTest, UpdateAcceptsOnlyAStockEqualToTheStoredOne) {
    const struct {
        Value stock;
        bool accepted;
    } cases[] = {
        {Value(5), true},    {Value(5.0), true},  {Value(6), false},       {Value(4), false},
        {Value(5.5), false}, {Value("5"), false}, {Value(nullptr), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stock.toText());
        // Puts the stock back to 5 before each row, since an accepted row has changed the record.
        putProduct("p_1", Value(5));
        const Record before = stored(boxes::kProducts, "p_1");
        now = now.addSecs(60);
        const Record changes{{"name", "Benuron 2"}, {"stock", c.stock}};
        if (c.accepted) {
            ProductsRepo::update(shop(), "p_1", changes);
            const Record after = stored(boxes::kProducts, "p_1");
            EXPECT_EQ(*after.get("stock"), c.stock);
            EXPECT_EQ(fieldText(after, "name"), "Benuron 2");
            EXPECT_EQ(fieldText(after, "updatedAt"), Utils::timestamp(now));
        } else {
            try {
                ProductsRepo::update(shop(), "p_1", changes);
                ADD_FAILURE() << "no refusal";
            } catch (const RepoError& refusal) {
                EXPECT_EQ(refusal.sentence(),
                          "Stock should not be updated directly. Use the stock movement screen.");
            }
            // The refusal covers the whole update: the new name sent with the wrong stock must not
            // be stored either.
            EXPECT_EQ(stored(boxes::kProducts, "p_1"), before);
        }
        // update logs no movement, even when it accepts a stock, because the stock has not
        // changed.
        EXPECT_TRUE(box(boxes::kStockLog)->isEmpty());
    }
}

TEST_F(ProductsRepoTest, UpdateWritesTheChangesOverTheStoredRecord) {
    const QString id =
        ProductsRepo::create(shop(), "Benuron", 4, QDate(2026, 1, 31), 12.5, 120, 10, "u_admin");
    // A day passes, so updatedAt must move to 5 July while createdAt stays on 4 July.
    now = now.addDays(1);
    ProductsRepo::update(shop(), id,
                         Record{{"priceUnit", 13.0},
                                {"expiry", "2027-02-28"},
                                {"name", "Benuron 500"},
                                {"note", "nova"}});
    reopen();
    const Record product = stored(boxes::kProducts, id);
    // The changes were given in another order, yet known fields keep their places; only the new
    // "note" is added, at the end after updatedAt.
    EXPECT_EQ(fieldNames(product),
              (std::vector<std::string>{"id", "name", "stock", "expiry", "priceUnit", "priceBox",
                                        "unitsPerBox", "createdAt", "updatedAt", "note"}));
    EXPECT_EQ(fieldText(product, "name"), "Benuron 500");
    EXPECT_EQ(*product.get("priceUnit"), Value(13.0));
    EXPECT_EQ(*product.get("stock"), Value(4));
    EXPECT_EQ(fieldText(product, "expiry"), "2027-02-28");
    EXPECT_EQ(fieldText(product, "createdAt"), "2025-07-04T09:30:00.250");
    EXPECT_EQ(fieldText(product, "updatedAt"), "2025-07-05T09:30:00.250");
    // The movement keeps the name that the product had when it was logged.
    ASSERT_EQ(StockLogRepo::list(shop()).size(), 1U);
    EXPECT_EQ(fieldText(StockLogRepo::list(shop())[0], "productName"), "Benuron");
}

TEST_F(ProductsRepoTest, RemoveTakesTheProductOutAndKeepsItsMovements) {
    const QString id =
        ProductsRepo::create(shop(), "Benuron", 6, QDate(2026, 1, 31), 12.5, 0, 0, "u1");
    ProductsRepo::remove(shop(), id);
    // Removing an id that does not exist does nothing and is no error, unlike adjustStock and
    // update, which refuse it.
    EXPECT_NO_THROW(ProductsRepo::remove(shop(), "p_missing"));
    reopen();
    EXPECT_FALSE(box(boxes::kProducts)->containsKey(ss(id)));
    // The movement left is the one create logged for the initial 6 units; it outlives its product.
    EXPECT_EQ(StockLogRepo::list(shop()).size(), 1U);
}

// Lower-casing puts "amoxicilina" before "Benuron". The comparison then goes by code unit and not
// by language, so the accented first letter, U+00E1, comes after z and "Ácido fólico" is last.
TEST_F(ProductsRepoTest, ListSortsByLowerCasedNameInCodeUnitOrder) {
    for (const char* name : {"Zinco", "amoxicilina", "Ácido fólico", "Benuron", "paracetamol"}) {
        ProductsRepo::create(shop(), QString::fromUtf8(name), 0, QDate(2026, 1, 1), 1, 0, 0, "u1");
    }
    // A record without a name is listed with an empty one and sorts first.
    box(boxes::kProducts)->write("p_noname", Record{{"id", "p_noname"}});
    // A value that is not a record is left out of the list, which therefore has six entries and
    // not seven.
    box(boxes::kProducts)->write("p_list", store::ValueList{Value(1)});
    std::vector<QString> names;
    for (const Record& product : ProductsRepo::list(shop())) {
        names.push_back(fieldText(product, "name"));
    }
    EXPECT_EQ(names, (std::vector<QString>{"", "amoxicilina", "Benuron", "paracetamol", "Zinco",
                                           QStringLiteral("Ácido fólico")}));
}

// The movement's id is drawn before the product is written: a stock log that cannot be
// reached stops a change of stock before anything is stored.
TEST_F(ProductsRepoTest, StoreFailuresReachTheCallerBeforeAHalfMadeChange) {
    const QString id = ProductsRepo::create(shop(), "Benuron", 5, QDate(2026, 1, 1), 1, 0, 0, "u1");
    // From here on a change that needs a movement has to fail. Both calls below need one, having a
    // stock or a change other than zero.
    box(boxes::kStockLog)->close();
    EXPECT_THROW(ProductsRepo::create(shop(), "Aspirina", 5, QDate(2026, 1, 1), 1, 0, 0, "u1"),
                 store::StoreError);
    // Only the first product is there: "Aspirina" was not stored without its movement.
    EXPECT_EQ(ProductsRepo::list(shop()).size(), 1U);
    EXPECT_THROW(ProductsRepo::adjustStock(shop(), id, 3, "Compra", "u1"), store::StoreError);
    // Still 5 and not 8, so the product was not changed ahead of the log.
    EXPECT_EQ(fieldWhole(stored(boxes::kProducts, id), "stock"), 5);

    box(boxes::kProducts)->close();
    // A closed box must raise an error here; an empty list would look like a shop without
    // products.
    EXPECT_THROW(ProductsRepo::list(shop()), store::StoreError);
    EXPECT_THROW(ProductsRepo::remove(shop(), id), store::StoreError);
}

TEST_F(ProductsRepoTest, SwitchedOffMirrorWritesNothingToTheConsole) {
    // Set up before the first call, so that output from any of the five kinds of write below would
    // be caught.
    const CapturedConsole console;
    const QString id = ProductsRepo::create(shop(), "Benuron", 5, QDate(2026, 1, 1), 1, 0, 0, "u1");
    ProductsRepo::update(shop(), id, Record{{"name", "Benuron 2"}});
    ProductsRepo::adjustStock(shop(), id, -2, "Venda", "u1");
    ProductsRepo::createMany(shop(), {"Aspirina", "Zinco"}, QDate(2099, 12, 31));
    ProductsRepo::remove(shop(), id);
    EXPECT_EQ(console.text(), "");
}

// createMany does not look for repeated names: the two "Zinco" become two products. Weeding out
// duplicates is left to the caller, as planImport does for an import.
TEST_F(ProductsRepoTest, CreateManyStoresNameOnlyProductsWithoutMovements) {
    const QStringList ids = ProductsRepo::createMany(
        shop(), {QStringLiteral(" Aspirina "), "Zinco", "Zinco"}, QDate(2099, 12, 31));
    ASSERT_EQ(ids.size(), 3);
    // All three are created at the same clock time, so the ids have to differ in more than their
    // time part.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 3);
    reopen();
    const Record product = stored(boxes::kProducts, ids[0]);
    // The same nine fields in the same order as create writes, so both kinds of product read
    // alike.
    EXPECT_EQ(fieldNames(product),
              (std::vector<std::string>{"id", "name", "stock", "expiry", "priceUnit", "priceBox",
                                        "unitsPerBox", "createdAt", "updatedAt"}));
    EXPECT_EQ(*product.get("id"), Value(ss(ids[0])));
    EXPECT_EQ(*product.get("name"), Value("Aspirina"));
    EXPECT_EQ(*product.get("stock"), Value(0));
    EXPECT_EQ(*product.get("expiry"), Value("2099-12-31"));
    EXPECT_EQ(*product.get("priceUnit"), Value(0.0));
    EXPECT_EQ(*product.get("priceBox"), Value(0.0));
    EXPECT_EQ(*product.get("unitsPerBox"), Value(0));
    EXPECT_EQ(box(boxes::kProducts)->count(), 3U);
    EXPECT_TRUE(box(boxes::kStockLog)->isEmpty());
    // An empty list is allowed and gives no ids.
    EXPECT_TRUE(ProductsRepo::createMany(shop(), {}, QDate(2099, 12, 31)).isEmpty());
}

// The text must be three runs of digits joined by hyphens, with no sign, blank or time; extra
// leading zeros are fine. Months and days outside the calendar roll over: 2025-02-30 is 2 March,
// month 25 is January two years on, and day 0 is the last day of the month before. Day 400 of
// January 2025 is 35 days into 2026, so 4 February. The year range 1 to 9999 is judged after
// rolling: 0-12-32 becomes 0001-01-01 and is read, 9999-12-32 is not.
TEST(ProductsRepoParseDate, ReadsDatesAndRollsOverLikeTheCalendar) {
    const struct {
        QString text;
        std::optional<QDate> date;
    } cases[] = {
        {QString(), std::nullopt},
        {"", std::nullopt},
        {"2025/07/04", std::nullopt},
        {"2025-07", std::nullopt},
        {"2025-07-04-01", std::nullopt},
        {"2025-07-4a", std::nullopt},
        {"2025-07-04T10:00", std::nullopt},
        {"-07-04", std::nullopt},
        {"2025--04", std::nullopt},
        {" 2025-07-04", std::nullopt},
        {"2025-+7-04", std::nullopt},
        {"2025-07-99999999999", std::nullopt},
        {"0-01-01", std::nullopt},
        {"10000-01-01", std::nullopt},
        {"9999-12-32", std::nullopt},
        {"2099-12-31", QDate(2099, 12, 31)},
        {"2025-07-04", QDate(2025, 7, 4)},
        {"2025-7-4", QDate(2025, 7, 4)},
        {"0001-01-01", QDate(1, 1, 1)},
        {"9999-12-31", QDate(9999, 12, 31)},
        {"2025-02-30", QDate(2025, 3, 2)},
        {"2024-02-30", QDate(2024, 3, 1)},
        {"2024-02-29", QDate(2024, 2, 29)},
        {"2025-13-01", QDate(2026, 1, 1)},
        {"2025-25-01", QDate(2027, 1, 1)},
        {"2025-00-10", QDate(2024, 12, 10)},
        {"2025-01-00", QDate(2024, 12, 31)},
        {"2025-00-00", QDate(2024, 11, 30)},
        {"2025-12-32", QDate(2026, 1, 1)},
        {"2025-01-400", QDate(2026, 2, 4)},
        {"0000000002025-007-004", QDate(2025, 7, 4)},
        {"0-12-32", QDate(1, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // No date is an empty optional, not an invalid QDate, so callers can tell unreadable text
        // by has_value alone.
        EXPECT_EQ(ProductsRepo::parseDate(c.text), c.date);
    }
}

}  // namespace
}  // namespace velastra::test
