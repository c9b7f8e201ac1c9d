/*
 * Follows product names from pasted text or file bytes to stored products. Text becomes names by
 * splitting lines, taking the first column, dropping the tail that starts at a digit, trimming,
 * and limiting the length. planImport then sets aside names already known, whatever their case,
 * and bulkCreateNames stores the rest in batches, reporting progress after each one. The text and
 * plan tests need no store; the NameImportStore tests use the fixture's boxes and count what is
 * really there.
 */
#include "products/name_import.h"

#include <random>

#include "products/products_repo.h"
#include "products/text_trim.h"
#include "repo_fixture.h"
#include "store/store_error.h"

namespace velastra::test {
namespace {

using namespace name_import;
using store::Value;

// Copies the views into strings that own their text, so they can be compared with a QStringList. A
// view only points into the source text, which must still be alive here.
QStringList strings(const QList<QStringView>& views) {
    QStringList out;
    for (const QStringView view : views) {
        out.append(view.toString());
    }
    return out;
}

// Distinct letter-only words for numbers, so that no tail is stripped from them.
QString letters(int n) {
    QString word;
    // Writes n in base 26 with a as zero, lowest place first, each letter going in front: 0 gives
    // "a", 25 gives "z" and 26 gives "ba". The loop tests at its end so that 0 still yields a
    // letter.
    do {
        word.prepend(QChar(u'a' + n % 26));
        n /= 26;
    } while (n > 0);
    return word;
}

// Only the ends are trimmed, and byte order marks count as blanks there even when mixed with
// spaces. The zero-width space U+200B does not count, so it stays on the name.
TEST(NameImportText, TrimsUnicodeWhiteSpaceAndByteOrderMarks) {
    const struct {
        QString text;
        QString trimmed;
    } cases[] = {
        {" \t\r\n Benuron \v\f", "Benuron"},
        {QStringLiteral("\u00A0Benuron\u3000\u2029"), "Benuron"},
        {QStringLiteral("\uFEFF\uFEFF Benuron\uFEFF"), "Benuron"},
        {QStringLiteral("\u0085\u1680\u2000\u200A\u2028\u202F\u205FBenuron"), "Benuron"},
        {QStringLiteral("\u200BBenuron\u200B"), QStringLiteral("\u200BBenuron\u200B")},
        {QStringLiteral("Ben uron"), QStringLiteral("Ben uron")},
        {"", ""},
        {QStringLiteral(" \uFEFF "), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimmedText(c.text), c.trimmed) << c.text.toStdString();
    }
}

// A line end closes a line and does not open another, so "a\n" is one line and "\n" is one empty
// line. A carriage return followed by a line feed counts once; the reverse order counts twice and
// leaves an empty line between. U+2028 and U+0085 do not split.
TEST(NameImportText, SplitsLinesAtLineFeedsAndCarriageReturns) {
    const struct {
        QString text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r", {"a"}},
        {"a\r\n", {"a"}},
        {"\n", {""}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\r\r\nb\n", {"a", "", "b"}},
        {QStringLiteral("a\u2028b\u0085c"), {QStringLiteral("a\u2028b\u0085c")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strings(splitLines(c.text)), c.lines) << c.text.toStdString();
    }
}

// Blanks and dashes just before the digit go with the tail, while a dot or an underscore stays. A
// digit that has a line or paragraph separator after it cannot start the tail, so in the B12,
// U+2029, "Soro 5" row it is the later 5 that does. A separator standing before the digit is
// stripped like a blank.
TEST(NameImportText, StripsTheTailFromTheFirstDigit) {
    const struct {
        QString name;
        QString kept;
    } cases[] = {
        {"Paracetamol 500mg", "Paracetamol"},
        {"Gencef inj 1 g (Ceftriaxone)", "Gencef inj"},
        {"Amoxicilina - 250 mg/5 ml", "Amoxicilina"},
        {"Vitamina B12", "Vitamina B"},
        {"123 Soro", ""},
        {QStringLiteral("Aspirina—100"), "Aspirina"},
        {QStringLiteral("Ibuprofeno \u2013 200 mg"), "Ibuprofeno"},
        {QStringLiteral("Soro\u00A0-\u20035 ml"), "Soro"},
        {"Soro.5", "Soro."},
        {"Soro_5", "Soro_"},
        {"Benuron", "Benuron"},
        {"", ""},
        // Only the digits 0 to 9 start a tail.
        {QStringLiteral("Panadol \u0665\u0660\u0660"),
         QStringLiteral("Panadol \u0665\u0660\u0660")},
        {QStringLiteral("Vitamina B\u00B9\u00B2"), QStringLiteral("Vitamina B\u00B9\u00B2")},
        // The tail runs to the end without crossing a line or paragraph separator.
        {QStringLiteral("B12\u2028Soro"), QStringLiteral("B12\u2028Soro")},
        {QStringLiteral("B12\u2029Soro 5"), QStringLiteral("B12\u2029Soro")},
        {QStringLiteral("Soro\u2028 5"), "Soro"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stripTail(c.name).toString(), c.kept) << c.name.toStdString();
    }
}

// In pasted text only a tab ends the first column; commas and semicolons belong to the name. A
// leading tab is skipped, but when the first column strips to nothing, as in "500\tBenuron", the
// line gives no name and the second column is not tried. Repeated names are kept here, since
// planImport is what sorts them out.
TEST(NameImportText, ReadsNamesFromPastedText) {
    const struct {
        QString text;
        QStringList names;
    } cases[] = {
        {"Paracetamol 500mg\nGencef inj 1 g (Ceftriaxone)\nAmoxicilina - 250 mg/5 ml\n"
         "Vitamina B12\n123 Soro\n",
         {"Paracetamol", "Gencef inj", "Amoxicilina", "Vitamina B"}},
        {"Paracetamol, comprimidos", {"Paracetamol, comprimidos"}},
        {"Ibuprofeno;caixa", {"Ibuprofeno;caixa"}},
        {"Paracetamol\t500\tcaixa", {"Paracetamol"}},
        {"Paracetamol 500mg\tcomprimidos", {"Paracetamol"}},
        {"\tBenuron\tcaixa", {"Benuron"}},
        {"500\tBenuron", {}},
        {QStringLiteral("  \n\t\n\u00A0\u3000\r\n\n"), {}},
        {"", {}},
        {QStringLiteral("\uFEFFBenuron\r\nAspirina\rZinco"), {"Benuron", "Aspirina", "Zinco"}},
        {"Ex.:\nParacetamol 500mg\n...", {"Ex.:", "Paracetamol", "..."}},
        {"Benuron\nbenuron\nBenuron", {"Benuron", "benuron", "Benuron"}},
        {"\"Paracetamol 500mg\"", {"\"Paracetamol"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(namesFromText(c.text), c.names) << c.text.toStdString();
    }
}

// In a file a comma, a semicolon or a tab ends the column. A leading tab is trimmed away, but a
// leading comma or semicolon leaves an empty first column and the line is dropped. Bytes that are
// not valid UTF-8 become U+FFFD instead of failing the import.
TEST(NameImportText, ReadsNamesFromTheFirstColumnOfAFile) {
    const struct {
        // The row with a zero byte passes its length, 12, because a QByteArray built from a plain
        // literal would stop at that byte.
        QByteArray bytes;
        QStringList names;
    } cases[] = {
        {"Ibuprofeno 400mg;caixa;10\n", {"Ibuprofeno"}},
        {"nome,preco\nBenuron,12\n", {"nome", "Benuron"}},
        {"\"Paracetamol 500mg\",comprimidos", {"\"Paracetamol"}},
        {"Paracetamol, comprimidos", {"Paracetamol"}},
        {"  Benuron \t 12\n", {"Benuron"}},
        {"\tAspirina\t12", {"Aspirina"}},
        {",Benuron\n;Aspirina\n123;Zinco", {}},
        {"\xEF\xBB\xBFParacetamol 500mg\r\nAspirina\rZinco\n",
         {"Paracetamol", "Aspirina", "Zinco"}},
        {"Caf\xE9 2\n", {QStringLiteral("Caf\uFFFD")}},
        {"\xC3(\xA0Soro\n", {QStringLiteral("\uFFFD(\uFFFDSoro")}},
        {QByteArray("Zinco\0Oral 5", 12), {QStringLiteral("Zinco\u0000Oral")}},
        {"\n\r\n  \n", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(namesFromFile(c.bytes), c.names) << c.bytes.toStdString();
    }
}

TEST(NameImportText, BinaryBytesGiveOnlyCleanNames) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(20250704);
    QByteArray bytes(4 * 1024 * 1024, Qt::Uninitialized);
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xFF);
    }
    const QStringList names = namesFromFile(bytes);
    // Guards the loop below, which would pass without checking anything if the list were empty.
    EXPECT_GT(names.size(), 1000);
    for (const QString& name : names) {
        ASSERT_FALSE(name.isEmpty());
        ASSERT_EQ(trimText(name), name);
        // Stripping a finished name again must change nothing, just as trimming must not: no digit
        // tail is left behind.
        ASSERT_EQ(stripTail(name), name);
        for (const char16_t separator : {u',', u';', u'\t', u'\n', u'\r'}) {
            ASSERT_FALSE(name.contains(QChar(separator)));
        }
    }
}

TEST(NameImportText, CopesWithAHugeLineAndManyLines) {
    // 20 MiB without a single line end or separator, so the whole input is one column of one line.
    const QByteArray oneLine(20 * 1024 * 1024, 'a');
    const QStringList single = namesFromFile(oneLine);
    ASSERT_EQ(single.size(), 1);
    // A name of megabytes would slow every screen that draws or searches it.
    EXPECT_EQ(single[0], QString(kMaxProductNameLength, QLatin1Char('a')));

    QByteArray many;
    for (int i = 0; i < 100000; ++i) {
        // The letters keep the 100000 names distinct after stripping; plain numbers would all be
        // cut back to "Produto".
        many += "Produto " + letters(i).toUtf8() + " 500mg;caixa;10\r\n";
    }
    const QStringList names = namesFromFile(many);
    ASSERT_EQ(names.size(), 100000);
    EXPECT_EQ(names.front(), "Produto a");
    EXPECT_EQ(names.back(), "Produto " + letters(99999));
    // Pasted text keeps the semicolons, but the tail goes from the first digit on.
    EXPECT_EQ(namesFromText(QString::fromUtf8(many)).front(), "Produto a");
}

// The limit of 200 counts UTF-16 units: 200 letters pass whole and 201 lose one. In the last row
// the cut leaves 150 letters and 50 blanks, and trimming after the cut brings that to 150.
TEST(NameImportText, CutsLongNamesWithoutSplittingACharacter) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x92\x8A");  // two UTF-16 units
    const struct {
        QString line;
        QString name;
    } cases[] = {
        {QString(200, QLatin1Char('b')), QString(200, QLatin1Char('b'))},
        {QString(201, QLatin1Char('b')), QString(200, QLatin1Char('b'))},
        // The cut falls inside the pill: the whole pill goes.
        {QString(199, QLatin1Char('c')) + emoji + "x", QString(199, QLatin1Char('c'))},
        // Blanks at the cut are trimmed like any others.
        {QString(150, QLatin1Char('d')) + QString(100, QLatin1Char(' ')) + "e",
         QString(150, QLatin1Char('d'))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(namesFromText(c.line), QStringList{c.name}) << c.line.size();
        // The file route must cut at the same place, although the pill arrives there as four UTF-8
        // bytes and not as two UTF-16 units.
        EXPECT_EQ(namesFromFile(c.line.toUtf8()), QStringList{c.name}) << c.line.size();
    }
}

TEST(NameImportPlan, IgnoresNamesKnownAfterLowerCasing) {
    // The second record has no name; it must neither match an incoming name nor upset the
    // comparison.
    const std::vector<Record> loaded = {Record{{"name", "Benuron"}}, Record{{"id", "p_x"}}};
    const ImportPlan plan = planImport(
        {"benuron", "BENURON", "Aspirina", "aspirina", QStringLiteral("Bénuron"), "Benuron x"},
        loaded);
    // Of the six names, "benuron" and "BENURON" match the loaded product and "aspirina" repeats
    // "Aspirina" from the same list, which makes 3 ignored. The first spelling met is the one
    // kept. Accents count, so "Bénuron" is new.
    EXPECT_EQ(plan.newNames, (QStringList{"Aspirina", QStringLiteral("Bénuron"), "Benuron x"}));
    EXPECT_EQ(plan.ignored, 3);
    EXPECT_EQ(planImport({}, loaded).newNames, QStringList());
    EXPECT_EQ(importMessage({2, 3}), "Importado: 2 novos, 3 ignorados.");
    EXPECT_EQ(importMessage({0, 0}), "Importado: 0 novos, 0 ignorados.");
}

using NameImportStore = RepoFixture;

// The three ignored names are the two spellings of Benuron, already stored, and the closing
// "produto A", which repeats the imported "Produto a".
TEST_F(NameImportStore, CreatesTheNewNamesInBatchesWithProgress) {
    ProductsRepo::create(shop(), "Benuron", 3, QDate(2026, 1, 1), 10, 0, 0, "u1");
    QByteArray file = "benuron 500mg\nBENURON;caixa\n";
    for (int i = 0; i < 1201; ++i) {
        file += "Produto " + letters(i).toUtf8() + " 10 mg\n";
    }
    file += "produto A\n";

    std::vector<std::pair<qsizetype, qsizetype>> progress;
    const ImportCounts counts = bulkCreateNames(
        shop(), namesFromFile(file), ProductsRepo::list(shop()),
        [&progress](qsizetype done, qsizetype total) { progress.emplace_back(done, total); });
    EXPECT_EQ(counts.created, 1201);
    EXPECT_EQ(counts.ignored, 3);
    EXPECT_EQ(importMessage(counts), "Importado: 1201 novos, 3 ignorados.");
    // Batches hold 500 names, so 1201 take two full ones and a last one of 201. The first figure
    // is cumulative, and the total counts only the new names, not the ignored ones.
    EXPECT_EQ(progress, (std::vector<std::pair<qsizetype, qsizetype>>{
                            {500, 1201}, {1000, 1201}, {1201, 1201}}));

    reopen();
    const std::vector<Record> products = ProductsRepo::list(shop());
    // Benuron plus the 1201 imports. The list is sorted by name, which is why Benuron comes first
    // and "Produto a" second.
    ASSERT_EQ(products.size(), 1202U);
    EXPECT_EQ(fieldText(products[0], "name"), "Benuron");
    const Record& imported = products[1];
    EXPECT_EQ(fieldText(imported, "name"), "Produto a");
    // An import brings a name only, so stock, prices and box size are zero and the expiry is the
    // far date 2099-12-31.
    EXPECT_EQ(*imported.get("stock"), Value(0));
    EXPECT_EQ(*imported.get("priceUnit"), Value(0.0));
    EXPECT_EQ(*imported.get("priceBox"), Value(0.0));
    EXPECT_EQ(*imported.get("unitsPerBox"), Value(0));
    EXPECT_EQ(*imported.get("expiry"), Value("2099-12-31"));
    // Only Benuron's initial stock was logged.
    EXPECT_EQ(box(boxes::kStockLog)->count(), 1U);
}

// Blank lines give no names, so there is no batch: the callback is not called and the message
// still reports two zeros.
TEST_F(NameImportStore, EmptyInputStillCounts) {
    bool called = false;
    const ImportCounts counts =
        bulkCreateNames(shop(), namesFromFile("\n \n"), ProductsRepo::list(shop()),
                        [&called](qsizetype, qsizetype) { called = true; });
    EXPECT_EQ(importMessage(counts), "Importado: 0 novos, 0 ignorados.");
    EXPECT_FALSE(called);
    EXPECT_TRUE(box(boxes::kProducts)->isEmpty());
}

// 700 names need a batch of 500 and one of 200, and the second is made to fail. No loaded products
// are passed, so all 700 count as new.
TEST_F(NameImportStore, AFailureKeepsTheBatchesStoredBeforeIt) {
    QStringList names;
    for (int i = 0; i < 700; ++i) {
        names.append("Produto " + letters(i));
    }
    EXPECT_THROW(bulkCreateNames(shop(), names, {},
                                 [this](qsizetype done, qsizetype) {
                                     // The callback runs once a batch is stored, so closing the
                                     // box here spares the first 500 and makes the next write
                                     // throw.
                                     if (done == 500) {
                                         box(boxes::kProducts)->close();
                                     }
                                 }),
                 store::StoreError);
    // The box was closed by the callback and has to be opened again before it can be counted.
    reopen();
    EXPECT_EQ(box(boxes::kProducts)->count(), 500U);
}

}  // namespace
}  // namespace velastra::test
