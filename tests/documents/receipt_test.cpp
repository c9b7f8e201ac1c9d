/*
 * Prints sales through ReceiptPrinter into a recording print service, then reads the resulting PDF
 * back and checks what a customer would see on paper. The saleRecord() helper builds the sale,
 * ReceiptTest::print() prints it and opens the latest job, and the tests compare text, positions,
 * page size, dividers and the QR code. Settings, users and the clock belong to the shop fixture,
 * so a test must change them before it prints. The tables for shop details, amounts and dates run
 * one test body over many cases.
 */
#include "documents/receipt_printer.h"

#include <QImage>

#include <cmath>
#include <optional>
#include <stdexcept>

#include "case_label.h"
#include "common/utils.h"
#include "documents/maker_contact.h"
#include "pdf_read_back.h"
#include "recording_print_service.h"
#include "shop_fixture.h"
#include "store/settings_keys.h"

namespace velastra::test {
namespace {

// Case tables live here; their printer is found beside them.
using test::PrintTo;

constexpr double kRollWidth = 204.3779527559055;  // 72.1 mm in points
constexpr double kMargin = 5.669291338582677;     // 2 mm

struct Item {
    const char* name;
    qint64 qty;
    double price;
};

// Builds a sale the way the receipt expects to find it stored. An empty receiptNo or date leaves
// that field out of the record altogether, which is different from storing an empty value. The
// totals are taken as given and not checked against the items, so the caller must keep them
// consistent.
Record saleRecord(const std::vector<Item>& items, const char* payment, double total,
                  double received, double change, std::optional<qint64> receiptNo = 17,
                  const char* userId = "u_ana",
                  std::optional<const char*> date = "2025-07-04T09:30:00.250") {
    store::ValueList list;
    for (const Item& item : items) {
        list.emplace_back(Record{{"productId", "p_1"},
                                 {"name", item.name},
                                 {"price", item.price},
                                 {"qty", item.qty},
                                 {"lineTotal", item.price * static_cast<double>(item.qty)}});
    }
    Record sale{{"id", "s_1751621400250_42"}};
    if (receiptNo) {
        sale.set("receiptNo", *receiptNo);
    }
    if (date) {
        sale.set("date", *date);
    }
    sale.set("items", list);
    sale.set("total", total);
    sale.set("paymentMethod", payment);
    sale.set("received", received);
    sale.set("change", change);
    sale.set("userId", userId);
    return sale;
}

// The amounts agree with each other: 3 × 250.00 + 2 × 12.50 = 775.00, and 800.00 received leaves
// 25.00 change. Many tests share this sale, so changing it changes their expected lines, including
// those with receipt number 17 and the default date.
Record cashSale() {
    return saleRecord({{"Benuron (Caixa)", 3, 250.0}, {"Brufen 400mg", 2, 12.5}}, "dinheiro", 775.0,
                      800.0, 25.0);
}

class ReceiptTest : public ShopFixture {
protected:
    // The printer keeps its jobs for the whole test, so the last one belongs to this call even
    // when a test prints several times. PdfReadBack can be neither copied nor moved, because it
    // holds a unique_ptr and declares its destructor; returning it works only as a freshly built
    // object like this one.
    PdfReadBack print(const Record& sale) {
        ReceiptPrinter::printSale(shop(), sale, printer);
        return PdfReadBack(printer.jobs.back().pdf);
    }

    RecordingPrintService printer;
};

// Where a line must sit across the roll. A Row touches both margins, with a label at the left and
// a value at the right; lines() joins the two parts with one blank, so the expected text shows no
// wide gap.
enum class Place { Centre, Left, Row, IndentedRow };

struct ExpectedLine {
    const char* text;
    double size;
    bool bold;
    Place place;
};

TEST_F(ReceiptTest, EveryLineInOrderWithItsSizeWeightAndPlace) {
    // The sale names its cashier only by id, so the user has to exist before printing for the
    // "Atendido por" line to appear.
    putUser("u_ana", "Ana Tembe");
    const PdfReadBack pdf = print(cashSale());

    const std::vector<ExpectedLine> expected = {
        {"Farmácia Tovane, E.I", 14, true, Place::Centre},
        {"Bairro de Lumbela, Marrende", 9, false, Place::Centre},
        {"Tel: +258 84 612 9050", 9, false, Place::Centre},
        {"Recibo #17 2025-07-04 09:30", 9, false, Place::Row},
        {"Benuron (Caixa)", 10, false, Place::Left},
        {"3 × MZN 250.00 MZN 750.00", 10, false, Place::IndentedRow},
        {"Brufen 400mg", 10, false, Place::Left},
        {"2 × MZN 12.50 MZN 25.00", 10, false, Place::IndentedRow},
        {"Pagamento Dinheiro", 10, false, Place::Row},
        {"Total MZN 775.00", 12, true, Place::Row},
        {"Recebido MZN 800.00", 10, false, Place::Row},
        {"Troco MZN 25.00", 10, false, Place::Row},
        {"Atendido por: Ana Tembe", 9, false, Place::Centre},
        {"Obrigado pela preferência!", 9, false, Place::Centre},
        {"Powered by Orvalis", 10, true, Place::Centre},
    };
    const std::vector<PdfLine> lines = pdf.lines();
    // The loop indexes both lists with the same i, so a different count must stop the test here.
    // The message then shows the lines that were found.
    ASSERT_EQ(lines.size(), expected.size()) << pdf.lineTexts().join(" | ").toStdString();
    const double width = pdf.pageWidth();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const PdfLine& line = lines[i];
        const ExpectedLine& want = expected[i];
        SCOPED_TRACE(want.text);
        EXPECT_EQ(line.text, QString::fromUtf8(want.text));
        EXPECT_NEAR(line.fontSize, want.size, 0.05);
        EXPECT_EQ(line.bold, want.bold);
        switch (want.place) {
            case Place::Centre:
                // Half the sum of both edges is the middle of the line, which may be up to one
                // point away from the middle of the page.
                EXPECT_NEAR((line.left + line.right) / 2, width / 2, 1.0);
                break;
            case Place::Left:
                EXPECT_NEAR(line.left, kMargin, 1.0);
                break;
            case Place::Row:
                EXPECT_NEAR(line.left, kMargin, 1.0);
                EXPECT_NEAR(line.right, width - kMargin, 1.0);
                break;
            // The quantity starts near 5.67 + 6.36 = 12.03 points, while the line total still ends
            // at the right margin.
            case Place::IndentedRow:
                // Two blanks before the quantity.
                EXPECT_NEAR(line.left, kMargin + 2 * 3.18, 1.0);
                EXPECT_NEAR(line.right, width - kMargin, 1.0);
                break;
        }
    }
}

TEST_F(ReceiptTest, OnePageOfTheRollWidthAsTallAsItsContent) {
    const PdfReadBack pdf = print(cashSale());
    EXPECT_EQ(pdf.pageCount(), 1);
    // Page sizes are kept in whole points: 204 for 204.378.
    EXPECT_NEAR(pdf.pageWidth(), kRollWidth, 0.5);
    // lines() sorts from top to bottom, so the last entry is the lowest line on the page. Its text
    // is asserted first, because the distances below mean something only for the closing line.
    const PdfLine last = pdf.lines().back();
    ASSERT_EQ(last.text, QStringLiteral("Powered by Orvalis"));
    // Below the last line there is its descent and the bottom margin, nothing more.
    EXPECT_GT(pdf.pageHeight() - last.bottom, kMargin - 0.5);
    // Together with the check above, this keeps the space under the last line between about 5.2
    // and 9.7 points, so a page of fixed length would fail.
    EXPECT_LT(pdf.pageHeight() - last.bottom, kMargin + 4.0);
    EXPECT_NEAR(pdf.lines().front().top, kMargin, 3.0);
}

// Header, totals and closing lines are the same on both receipts, so the difference in height
// comes from the nine extra items alone. Dividing by 9 gives the height of one item.
TEST_F(ReceiptTest, MoreItemsMakeALongerPageOfTheSameWidth) {
    const std::vector<Item> one = {{"Brufen 400mg", 2, 12.5}};
    std::vector<Item> ten(10, Item{"Brufen 400mg", 2, 12.5});
    const PdfReadBack short_ = print(saleRecord(one, "dinheiro", 25, 25, 0));
    const PdfReadBack long_ = print(saleRecord(ten, "dinheiro", 250, 250, 0));
    EXPECT_EQ(long_.pageCount(), 1);
    EXPECT_EQ(long_.pageWidth(), short_.pageWidth());
    // Each item is a name line, a row and a 2-point gap: about 26 points.
    const double perItem = (long_.pageHeight() - short_.pageHeight()) / 9;
    EXPECT_NEAR(perItem, 26.0, 3.0);
}

// One set of shop settings and the text it must produce. Only the settings listed are stored by
// the test; one that is left out is not the same as one stored empty.
struct ShopCase {
    const char* label;
    std::vector<std::pair<const char*, const char*>> settings;
    QStringList header;  // the lines before the "Recibo #" row
    const char* footer;
};

class ShopDetailsTest : public ReceiptTest, public ::testing::WithParamInterface<ShopCase> {};

// Everything above the "Recibo #" row is the header, so its index is also the number of header
// lines, and a missing or extra one is noticed. The closing message is found from the end, just
// before the "Powered by" line.
TEST_P(ShopDetailsTest, HeaderAndClosingMessageFollowTheSettings) {
    for (const auto& [key, value] : GetParam().settings) {
        putSetting(key, value);
    }
    const QStringList lines = print(cashSale()).lineTexts();
    const qsizetype row = lines.indexOf(QStringLiteral("Recibo #17 2025-07-04 09:30"));
    ASSERT_GE(row, 0) << lines.join(" | ").toStdString();
    EXPECT_EQ(lines.mid(0, row), GetParam().header);
    EXPECT_EQ(lines.at(lines.size() - 2), QString::fromUtf8(GetParam().footer));
}

// An empty value is not treated as missing: the case that stores nothing still gets an address and
// a phone line, while an empty address or phone drops its line. The tax number, when stored, comes
// after the address.
INSTANTIATE_TEST_SUITE_P(
    Receipt, ShopDetailsTest,
    ::testing::Values(
        ShopCase{
            "Defaults",
            {},
            {QStringLiteral("Farmácia Tovane, E.I"), QStringLiteral("Bairro de Lumbela, Marrende"),
             QStringLiteral("Tel: +258 84 612 9050")},
            "Obrigado pela preferência!"},
        ShopCase{"Stored",
                 {{settings::kShopName, "Farmácia Central"},
                  {settings::kShopAddress, "Av. Eduardo Mondlane 12"},
                  {settings::kShopPhone, "+258 21 000 000"},
                  {settings::kReceiptFooter, "Volte sempre"}},
                 {QStringLiteral("Farmácia Central"), QStringLiteral("Av. Eduardo Mondlane 12"),
                  QStringLiteral("Tel: +258 21 000 000")},
                 "Volte sempre"},
        ShopCase{"NuitUnderTheAddress",
                 {{settings::kShopName, "Farmácia Boa Saúde"},
                  {settings::kShopAddress, "Av. Eduardo Mondlane 12"},
                  {settings::kShopPhone, ""},
                  {settings::kShopNuit, "400123456"}},
                 {QStringLiteral("Farmácia Boa Saúde"), QStringLiteral("Av. Eduardo Mondlane 12"),
                  QStringLiteral("NUIT: 400123456")},
                 "Obrigado pela preferência!"},
        ShopCase{"AFirstStartWithOnlyTheNameGivesNoOtherBusinessDetails",
                 {{settings::kShopName, "Farmácia Boa Saúde"},
                  {settings::kShopAddress, ""},
                  {settings::kShopPhone, ""},
                  {settings::kShopNuit, ""}},
                 {QStringLiteral("Farmácia Boa Saúde")},
                 "Obrigado pela preferência!"},
        ShopCase{"EmptyAddressAndPhoneAreLeftOut",
                 {{settings::kShopAddress, ""}, {settings::kShopPhone, ""}},
                 {QStringLiteral("Farmácia Tovane, E.I")},
                 "Obrigado pela preferência!"}),
    CaseLabel());

// The same sale is printed twice with only the message changed. Equal page heights show that the
// empty message keeps its space, although reading the text back finds no words there.
TEST_F(ReceiptTest, AnEmptyClosingMessageStillTakesItsLine) {
    putSetting(settings::kReceiptFooter, "Volte sempre");
    const double withText = print(cashSale()).pageHeight();
    putSetting(settings::kReceiptFooter, "");
    const PdfReadBack empty = print(cashSale());
    EXPECT_FALSE(empty.lineTexts().contains(QStringLiteral("Volte sempre")));
    EXPECT_EQ(empty.pageHeight(), withText);
}

struct AmountsCase {
    const char* label;
    const char* payment;
    double received;
    double change;
    QStringList amounts;               // the lines from "Pagamento" to the last amount
    const char* paymentRef = nullptr;  // stored with the sale when given
};

class AmountsTest : public ReceiptTest, public ::testing::WithParamInterface<AmountsCase> {};

// The total is fixed at 4 × 7.50 = 30.00, so each case varies just the payment, what was received
// and the change. The expected lines must follow one another without a gap, starting at the
// payment line.
TEST_P(AmountsTest, ChangeLineOnlyForPositiveChange) {
    const AmountsCase& c = GetParam();
    Record sale = saleRecord({{"Benuron", 4, 7.5}}, c.payment, 30, c.received, c.change);
    // A null reference leaves the field out of the sale, so the other cases also show that no
    // reference line is printed without one.
    if (c.paymentRef != nullptr) {
        sale.set("paymentRef", textValue(QString::fromUtf8(c.paymentRef)));
    }
    const QStringList lines = print(sale).lineTexts();
    const qsizetype from = lines.indexOf(c.amounts.front());
    ASSERT_GE(from, 0) << lines.join(" | ").toStdString();
    EXPECT_EQ(lines.mid(from, c.amounts.size()), c.amounts);
    // Looks at the line right after the expected ones, so a change line of zero would be caught.
    // value() gives an empty string past the end of the list, where at() would be out of range.
    EXPECT_FALSE(lines.value(from + c.amounts.size()).startsWith(QStringLiteral("Troco")));
}

// A payment reference is printed between the method and the total. A method without a name of its
// own appears as its stored code, so "cheque" stays "cheque".
INSTANTIATE_TEST_SUITE_P(
    Receipt, AmountsTest,
    ::testing::Values(
        AmountsCase{"Card",
                    "cartao",
                    30,
                    0,
                    {QStringLiteral("Pagamento Cartão"), QStringLiteral("Total MZN 30.00"),
                     QStringLiteral("Recebido MZN 30.00")}},
        AmountsCase{"CashWithChange",
                    "dinheiro",
                    35,
                    5,
                    {QStringLiteral("Pagamento Dinheiro"), QStringLiteral("Total MZN 30.00"),
                     QStringLiteral("Recebido MZN 35.00"), QStringLiteral("Troco MZN 5.00")}},
        AmountsCase{"CashExact",
                    "dinheiro",
                    30,
                    0,
                    {QStringLiteral("Pagamento Dinheiro"), QStringLiteral("Total MZN 30.00"),
                     QStringLiteral("Recebido MZN 30.00")}},
        AmountsCase{"MPesaWithItsReference",
                    "mpesa",
                    30,
                    0,
                    {QStringLiteral("Pagamento M-Pesa"), QStringLiteral("Referência MP7H2K9Q"),
                     QStringLiteral("Total MZN 30.00"), QStringLiteral("Recebido MZN 30.00")},
                    "MP7H2K9Q"},
        AmountsCase{"UnknownMethodShownAsItsCode",
                    "cheque",
                    30,
                    0,
                    {QStringLiteral("Pagamento cheque"), QStringLiteral("Total MZN 30.00"),
                     QStringLiteral("Recebido MZN 30.00")}}),
    CaseLabel());

TEST_F(ReceiptTest, CashierLineOnlyForAKnownUser) {
    putUser("u_ana", "Ana Tembe");
    const QStringList known = print(cashSale()).lineTexts();
    EXPECT_TRUE(known.contains(QStringLiteral("Atendido por: Ana Tembe")));

    // No user "u_gone" is added here, so the receipt has no name to show. Every line is searched
    // by its beginning, which also catches a label printed without a name or with the bare id.
    const QStringList unknown =
        print(saleRecord({{"Benuron", 1, 7.5}}, "dinheiro", 7.5, 10, 2.5, 17, "u_gone"))
            .lineTexts();
    for (const QString& line : unknown) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("Atendido por"))) << line.toStdString();
    }
}

// The stored date as it is in the sale, or nothing for a sale without that field, and the date and
// time expected after the receipt number.
struct DateCase {
    const char* label;
    std::optional<const char*> stored;
    const char* shown;
};

class ReceiptDateTest : public ReceiptTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(ReceiptDateTest, StoredDateOrNow) {
    // The fixture's clock is set before printing to a moment unlike any stored date, so the
    // receipt shows which of the two it used.
    now = QDateTime(QDate(2026, 1, 2), QTime(8, 5));
    const QStringList lines = print(saleRecord({{"Benuron", 1, 7.5}}, "dinheiro", 7.5, 7.5, 0, 17,
                                               "u_ana", GetParam().stored))
                                  .lineTexts();
    EXPECT_TRUE(lines.contains(QStringLiteral("Recibo #17 ") + GetParam().shown))
        << lines.join(" | ").toStdString();
}

// Seconds are cut off, not rounded: 23:59:59.999 on 31 December stays 23:59 of the same day. Text
// that is no date falls back to the clock just as an absent date does.
INSTANTIATE_TEST_SUITE_P(
    Receipt, ReceiptDateTest,
    ::testing::Values(DateCase{"Stored", "2025-12-31T23:59:59.999", "2025-12-31 23:59"},
                      DateCase{"Microseconds", "2025-03-09T07:04:05.123456", "2025-03-09 07:04"},
                      DateCase{"Unparseable", "ontem à tarde", "2026-01-02 08:05"},
                      DateCase{"Absent", std::nullopt, "2026-01-02 08:05"}),
    CaseLabel());

TEST_F(ReceiptTest, QrCodeHoldsTheFiveLineTextAndIs70PointsWide) {
    // The stored shop name differs from the one expected in the code below: the QR text keeps its
    // own name and does not follow this setting.
    putSetting(settings::kShopName, "Farmácia Central");
    const PdfReadBack pdf = print(cashSale());
    constexpr double kDpi = 300;
    const std::vector<DecodedQr> codes = decodeQrCodes(pdf.render(kDpi));
    // Exactly one code must be found, since front() is read next and would be invalid on an empty
    // list.
    ASSERT_EQ(codes.size(), 1u);
    const QString expected = QStringLiteral(
                                 "Farmácia Tovane, E.I\n"
                                 "Nº: 846129050\n"
                                 "Recibo: R17\n"
                                 "Powered by Orvalis — ") +
                             QLatin1String(maker::kWebDomain) + QLatin1Char('\n') +
                             QLatin1String(maker::kPhone) + QStringLiteral(" • ") +
                             QLatin1String(maker::kEmail);
    EXPECT_EQ(codes.front().text, expected);
    // zbar gives the corners of the code, which end inside its outer modules.
    EXPECT_NEAR(codes.front().width / kDpi * 72, 70.0, 3.0);
}

// Finds the dividers in the drawn page, as they leave no text to read back. A divider is a run of
// pixel rows that are dark all the way between the margins; rows of text have light gaps and do
// not count.
TEST_F(ReceiptTest, FiveDividersThreeThickTwoThin) {
    const PdfReadBack pdf = print(cashSale());
    constexpr double kDpi = 720;  // ten pixels per point
    const QImage page = pdf.render(kDpi);
    // The margin is 56.7 pixels, rounded up to 57, and two more skip the blurred ends of the
    // lines, so the scan starts at pixel 59 and stops as far from the right edge.
    const int from = static_cast<int>(std::ceil(kMargin * 10)) + 2;
    const int to = page.width() - from;
    std::vector<int> bands;  // thickness in pixels of each run of full-width dark rows
    int run = 0;
    for (int y = 0; y < page.height(); ++y) {
        const uchar* row = page.constScanLine(y);
        bool full = true;
        // The scan of a row ends at its first light pixel, which keeps this large picture quick to
        // search.
        for (int x = from; x < to && full; ++x) {
            full = row[x] < 128;
        }
        if (full) {
            // A band is stored when a light row follows it. The blank bottom margin ends the last
            // one, so nothing is left over after the loop.
            ++run;
        } else if (run > 0) {
            bands.push_back(run);
            run = 0;
        }
    }
    ASSERT_EQ(bands.size(), 5u);
    // Bands are in page order, so the three thick dividers come first. At ten pixels per point
    // they are 1 point thick and the two thin ones 0.6, each give or take a pixel.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(bands[static_cast<std::size_t>(i)], 10, 1) << "divider " << i;
    }
    for (int i = 3; i < 5; ++i) {
        EXPECT_NEAR(bands[static_cast<std::size_t>(i)], 6, 1) << "thin divider " << i;
    }
}

// printSale() and receiptPdf() are called separately for the same sale and must give the same
// receipt, so the PDF can be made without printing it.
TEST_F(ReceiptTest, HandedToThePrintDialogAsOneJobNamedDocument) {
    ReceiptPrinter::printSale(shop(), cashSale(), printer);
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs.front().name, QStringLiteral("Document"));
    EXPECT_TRUE(printer.jobs.front().pdf.startsWith("%PDF-"));
    // The bytes carry their creation time, so compare what a reader sees, not the bytes.
    EXPECT_EQ(PdfReadBack(printer.jobs.front().pdf).lineTexts(),
              PdfReadBack(ReceiptPrinter::receiptPdf(shop(), cashSale())).lineTexts());
}

// A number stored where the phone text belongs must raise an error before the service is given
// anything, so no half-made receipt reaches a printer.
TEST_F(ReceiptTest, ASettingThatIsNotTextFailsAndPrintsNothing) {
    putSetting(settings::kShopPhone, 846129050);
    EXPECT_THROW(ReceiptPrinter::printSale(shop(), cashSale(), printer), std::runtime_error);
    EXPECT_TRUE(printer.jobs.empty());
}

// The sale has no number, date, payment or total. Its date then comes from the fixture's clock,
// and the receipt number and payment stay blank after their labels. The total is 0.00, not the
// 8.00 of its one item, because it is not added up from the lines.
TEST_F(ReceiptTest, ItemsThatAreNotRecordsAreSkippedAndAbsentFieldsDefault) {
    Record sale{
        {"id", "s_1"},
        {"items", store::ValueList{Value("not an item"),
                                   Value(Record{{"name", "Gaze"}, {"qty", 2.9}, {"price", 4.0}})}}};
    const QStringList lines = print(sale).lineTexts();
    EXPECT_TRUE(lines.contains(QStringLiteral("Recibo # 2025-07-04 09:30")))
        << lines.join(" | ").toStdString();
    // Here contains() compares whole lines, so the name must stand alone on its line. The quantity
    // 2.9 is cut to 2, and 2 × 4.00 gives 8.00.
    EXPECT_TRUE(lines.contains(QStringLiteral("Gaze")));
    // A missing lineTotal is qty × price, with the quantity cut to a whole number.
    EXPECT_TRUE(lines.contains(QStringLiteral("2 × MZN 4.00 MZN 8.00")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Pagamento")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Total MZN 0.00")));
}

}  // namespace
}  // namespace velastra::test
