/*
 * Checks the CSV exports of sales, expenses and stock by parsing them back with readCsv() and
 * comparing whole rows. The reader and the field and amount formatting are tested first, since the
 * later comparisons depend on them. The fixture stores sales on both sides of a period's edges,
 * and the expense and stock tests pass their records in directly. The last test covers how a set
 * of files is handed to the share service and which message the user gets.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "csv_reader.h"
#include "products/lots.h"
#include "recording_share_service.h"
#include "report_records.h"
#include "reports/csv_text.h"
#include "reports/period_csv.h"

namespace velastra::test {
namespace {

TEST(CsvReaderTest, ReadsQuotesSeparatorsAndLineBreaksInsideFields) {
    // The byte-order mark is a literal of its own because "a" is a hex digit: written together,
    // the last escape would take it in. The first record's third field, "d ""e""", reads as d "e".
    // The second record has a line break inside a field and an empty field between two separators,
    // and the final LF ends it without starting a third.
    const QByteArray text =
        "\xEF\xBB\xBF"
        "a;\"b;c\";\"d \"\"e\"\"\"\r\n\"f\r\ng\";;h\n";
    const std::vector<QStringList> rows = readCsv(text);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (QStringList{"a", "b;c", "d \"e\""}));
    EXPECT_EQ(rows[1], (QStringList{"f\r\ng", "", "h"}));
    EXPECT_THROW(readCsv("\"open"), std::runtime_error);
    EXPECT_THROW(readCsv("\"a\"b;c"), std::runtime_error);
}

TEST(CsvTextTest, QuotesOnlyWhatNeedsIt) {
    struct Case {
        const char* text;
        const char* written;
    };
    // Two rules meet here. A separator, quote or line break puts the field in quotes, with inner
    // quotes doubled. A text starting with =, +, -, @ or a tab gets a leading apostrophe unless it
    // is a plain number: "-12,50" stays, while "-2+3" and the phone number with its spaces do not.
    // The formula case needs both, so its apostrophe stands inside the quotes. An equals sign
    // further in, as in "Benuron = bom", changes nothing.
    const Case cases[] = {
        {"Benuron 500mg", "Benuron 500mg"},
        {"Xarope; 100 ml", "\"Xarope; 100 ml\""},
        {"Creme \"Nívea\"", "\"Creme \"\"Nívea\"\"\""},
        {"Duas\nlinhas", "\"Duas\nlinhas\""},
        {"", ""},
        // What a spreadsheet would run is written as text; figures stay figures.
        {"=HYPERLINK(\"http://x.co\";\"Ver\")", "\"'=HYPERLINK(\"\"http://x.co\"\";\"\"Ver\"\")\""},
        {"+258 84 312 4567", "'+258 84 312 4567"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"-12,50", "-12,50"},
        {"+5", "+5"},
        {"-3", "-3"},
        {"Benuron = bom", "Benuron = bom"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(csv::field(QString::fromUtf8(c.text)), QString::fromUtf8(c.written)) << c.text;
    }
}

// Amounts have no thousands separator, a half cent goes up (1234.005 gives 1234,01),
// floating-point residue is dropped, and the minus sign survives when the whole part is zero.
TEST(CsvTextTest, WritesAmountsWithACommaAndTwoDecimals) {
    EXPECT_EQ(csv::decimal(0.0), QStringLiteral("0,00"));
    EXPECT_EQ(csv::decimal(2.5), QStringLiteral("2,50"));
    EXPECT_EQ(csv::decimal(1234.005), QStringLiteral("1234,01"));
    EXPECT_EQ(csv::decimal(53.550000000000004), QStringLiteral("53,55"));
    EXPECT_EQ(csv::decimal(-0.5), QStringLiteral("-0,50"));
    EXPECT_EQ(csv::decimal(-12.25), QStringLiteral("-12,25"));
}

// The line total is derived from price and quantity, so a test can't give an item figures that
// disagree: 12.5 and 3 make 37.5.
Value item(const char* name, double price, qint64 qty) {
    return Value(Record{{"productId", "p_x"},
                        {"name", name},
                        {"price", price},
                        {"qty", qty},
                        {"lineTotal", price * static_cast<double>(qty)}});
}

class PeriodCsvTest : public ShopFixture {
protected:
    void SetUp() override {
        // The base class goes first, as the user and sales below are written to the shop it sets
        // up.
        ShopFixture::SetUp();
        // The separator and quotes in the user's name make the exported column need quoting.
        putUser(QStringLiteral("u_ana"), QStringLiteral("Ana; a \"caixa\""));
        Record first = saleRecord(7, "2025-07-01T08:05:00.000", 62.5, "mpesa");
        // The two lines, 37.50 and 25.00, add up to the sale's 62.50.
        first.set("items", store::ValueList{item("Xarope; 100 ml", 12.5, 3),
                                            item("Creme \"Nívea\"\nfrasco", 25.0, 1)});
        first.set("paymentRef", "MP7H2K9Q");
        Record second = saleRecord(8, "2025-07-04T09:00:00.000", 10.0, "dinheiro", "u_gone");
        second.set("voidedAt", "2025-07-04T09:10:00.000");
        second.set("voidedBy", "u_ana");
        second.set("voidReason", "Engano");
        box(boxes::kSales)->write("s_7", first);
        box(boxes::kSales)->write("s_8", second);
        // Sales 9 and 6 sit just outside the period from 1 to 4 July: one at the midnight that
        // follows it, the other a millisecond before it begins. Either would show as an extra row
        // if an edge were off.
        box(boxes::kSales)->write("s_9", saleRecord(9, "2025-07-05T00:00:00.000", 99.0));
        box(boxes::kSales)->write("s_6", saleRecord(6, "2025-06-30T23:59:59.999", 99.0));
    }
};

TEST_F(PeriodCsvTest, SalesAreOneLinePerItemVoidedOnesMarked) {
    const ReportFigures figures = ReportFigures::load(shop());
    const CsvExport sales = salesCsv(figures, {{2025, 7, 1}, {2025, 7, 4}}, readUserNames(shop()));
    EXPECT_EQ(sales.fileName, QStringLiteral("vendas_2025-07-01_2025-07-04.csv"));
    // Checked on the raw bytes, because readCsv() drops the mark and the rows would look the same
    // without it.
    ASSERT_TRUE(sales.bytes.startsWith("\xEF\xBB\xBF"));
    const std::vector<QStringList> rows = readCsv(sales.bytes);
    // The header, two items of sale 7 and one of sale 8. The voided sale stays in the file and is
    // marked "Sim" in its own column.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (QStringList{"Data", "Recibo", "Produto", "Quantidade", "Preço unitário",
                                    "Total da linha", "Pagamento", "Utilizador", "Anulada",
                                    "Referência", "Custo"}));
    EXPECT_EQ(rows[1], (QStringList{"2025-07-01", "7", "Xarope; 100 ml", "3", "12,50", "37,50",
                                    "M-Pesa", "Ana; a \"caixa\"", "Não", "MP7H2K9Q", ""}));
    EXPECT_EQ(rows[2], (QStringList{"2025-07-01", "7", "Creme \"Nívea\"\nfrasco", "1", "25,00",
                                    "25,00", "M-Pesa", "Ana; a \"caixa\"", "Não", "MP7H2K9Q", ""}));
    // This sale keeps the item that saleRecord() gives it, 2 at 5,00. Its user isn't stored, hence
    // "N/A"; the expenses file writes "Desconhecido" in that situation.
    EXPECT_EQ(rows[3], (QStringList{"2025-07-04", "8", "Benuron", "2", "5,00", "10,00", "Dinheiro",
                                    "N/A", "Sim", "", ""}));
}

TEST_F(PeriodCsvTest, ExpensesOfThePeriodOldestFirst) {
    // Listed newest first, so the expected rows prove that the export sorts them. The first one
    // falls on the day after the period ends and must be left out.
    const std::vector<Record> expenses = {
        Record{{"id", "exp_3"},
               {"date", "2025-07-05T08:00:00.000"},
               {"description", "Fora"},
               {"amount", 1.0},
               {"userId", "u_ana"}},
        Record{{"id", "exp_2"},
               {"date", "2025-07-03T08:00:00.000"},
               {"description", "Renda; Julho"},
               {"amount", 15000.0},
               {"userId", "u_x"}},
        Record{{"id", "exp_1"},
               {"date", "2025-07-01T08:00:00.000"},
               {"description", "Água"},
               {"amount", 0.1},
               {"userId", "u_ana"}},
    };
    const CsvExport file =
        expensesCsv(expenses, {{2025, 7, 1}, {2025, 7, 4}}, readUserNames(shop()));
    EXPECT_EQ(file.fileName, QStringLiteral("despesas_2025-07-01_2025-07-04.csv"));
    const std::vector<QStringList> rows = readCsv(file.bytes);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (QStringList{"Data", "Descrição", "Valor", "Utilizador"}));
    EXPECT_EQ(rows[1], (QStringList{"2025-07-01", "Água", "0,10", "Ana; a \"caixa\""}));
    EXPECT_EQ(rows[2], (QStringList{"2025-07-03", "Renda; Julho", "15000,00", "Desconhecido"}));
}

TEST_F(PeriodCsvTest, StockListsEveryProductWithItsValue) {
    Record withBarcode =
        productRecord(QStringLiteral("Xarope; \"infantil\""), Value(4), QDate(2026, 2, 28));
    withBarcode.set("priceUnit", 12.35);
    withBarcode.set("barcode", "5601234567890");
    Record plain = productRecord(QStringLiteral("Algodão"), Value(0), std::nullopt);
    plain.set("priceUnit", 3.0);
    // Rows keep the order of the products passed in, not an alphabetical one. The stock value is
    // units times price, 4 × 12.35 = 49.40, and a product without barcode or expiry leaves those
    // cells empty.
    const CsvExport file = stockCsv({withBarcode, plain}, {2025, 7, 4});
    EXPECT_EQ(file.fileName, QStringLiteral("stock_2025-07-04.csv"));
    const std::vector<QStringList> rows = readCsv(file.bytes);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (QStringList{"Produto", "Código de barras", "Stock", "Preço unitário",
                                    "Valor em stock", "Validade", "Lote", "Custo unitário",
                                    "Valor ao custo"}));
    EXPECT_EQ(rows[1], (QStringList{"Xarope; \"infantil\"", "5601234567890", "4", "12,35", "49,40",
                                    "2026-02-28", "", "", ""}));
    EXPECT_EQ(rows[2], (QStringList{"Algodão", "", "0", "3,00", "0,00", "", "", "", ""}));
}

// A product with lots of its own is one line per lot, earliest first: their units add up to its
// stock, and each lot is valued at its own cost where it is known.
TEST_F(PeriodCsvTest, StockListsEachLotWithItsExpiryAndCost) {
    Record product =
        productRecord(QStringLiteral("Amoxicilina 500 mg"), Value(34), QDate(2026, 3, 1));
    product.set("priceUnit", 10.0);
    // The lots are given out of date order on purpose, and 20 + 4 + 10 matches the product's stock
    // of 34.
    setProductLots(product, {Lot{"L-0425", QDate(2026, 9, 30), 20, 6.25},
                             Lot{"", QDate(2026, 3, 1), 4, std::nullopt},
                             Lot{"L-0112", QDate(2027, 1, 31), 10, 5.5}});
    const std::vector<QStringList> rows = readCsv(stockCsv({product}, {2025, 7, 4}).bytes);
    ASSERT_EQ(rows.size(), 4u);
    // The earliest lot has no known cost, so both cost cells stay empty and no zero is written.
    // The others are valued at the selling price and at their own cost: 20 × 10.00 = 200.00 and 20
    // × 6.25 = 125.00.
    EXPECT_EQ(rows[1], (QStringList{"Amoxicilina 500 mg", "", "4", "10,00", "40,00", "2026-03-01",
                                    "", "", ""}));
    EXPECT_EQ(rows[2], (QStringList{"Amoxicilina 500 mg", "", "20", "10,00", "200,00", "2026-09-30",
                                    "L-0425", "6,25", "125,00"}));
    EXPECT_EQ(rows[3], (QStringList{"Amoxicilina 500 mg", "", "10", "10,00", "100,00", "2027-01-31",
                                    "L-0112", "5,50", "55,00"}));
}

// One folder for all the files, and one message naming the folder and the files.
TEST_F(PeriodCsvTest, SavesTheFilesInOneFolderAndNamesThem) {
    const std::vector<CsvExport> files = {{QStringLiteral("a.csv"), "a"},
                                          {QStringLiteral("b.csv"), "b"}};
    RecordingShareService share;
    EXPECT_EQ(exportPeriodCsv(files, share), QStringLiteral("Ficheiros guardados em ") +
                                                 QDir::toNativeSeparators(share.folder) +
                                                 QStringLiteral(": a.csv, b.csv"));
    // The folder is asked for once for the whole set, not once per file.
    EXPECT_EQ(share.foldersAsked, 1);
    ASSERT_EQ(share.offers.size(), 2u);
    EXPECT_EQ(share.offers[1].fileName, QStringLiteral("b.csv"));
    EXPECT_EQ(share.offers[1].bytes, QByteArray("b"));

    // Each outcome gets a service of its own, so offers from the export before don't count.
    // Declining the folder is not a failure: there is no message and nothing is offered.
    RecordingShareService declining;
    declining.declineFolder = true;
    EXPECT_EQ(exportPeriodCsv(files, declining), std::nullopt);
    EXPECT_TRUE(declining.offers.empty());

    RecordingShareService failing;
    failing.failWith = "disco cheio";
    EXPECT_EQ(exportPeriodCsv(files, failing), QStringLiteral("Falha ao exportar: disco cheio"));
    // The export stops at the first file that fails, so the second is never offered.
    EXPECT_EQ(failing.offers.size(), 1u);
}

}  // namespace
}  // namespace velastra::test
