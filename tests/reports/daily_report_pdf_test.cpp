/*
 * Exports the daily report as a PDF and checks the bytes read back: text lines, fonts, positions,
 * page count and a few rendered pixels. Data goes into the shop's boxes first, then the export
 * loads its figures and hands the file to a recording share service, from which the tests take the
 * bytes. The order matters, because a record stored after the export is not in the PDF. Expected
 * dates start from the fixture's clock, 2025-07-04 unless a test sets `now`. Positions are in
 * points from the page's top left corner, and the cells of a table row read back as one line
 * joined by spaces.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>

#include <algorithm>

#include "pdf_read_back.h"
#include "products/lots.h"
#include "recording_share_service.h"
#include "report_records.h"
#include "reports/report_export.h"
#include "reports/report_figures.h"
#include "store/settings_keys.h"

namespace velastra::test {
namespace {

// A4 in whole points, as the PDF keeps it, less the 24-point margins.
constexpr double kPageWidth = 595;
constexpr double kPageHeight = 842;
constexpr double kMargin = 24;
// Cell text stands this far inside the table's edge: with the margin, a left column starts at 24 +
// 5 = 29 points and a right-aligned one ends at 595 - 24 - 5 = 566.
constexpr double kCellPadding = 5;

// An empty section keeps its title and header row, so each header here is followed directly by the
// next title. The summary has no payment lines, since a method is listed only when the day has
// sales with it. The limits 20, 5 and 30 are the ones in force with no settings stored.
const QStringList kEmptyReportAfterTitle = {
    "Resumo do Dia",
    "Métrica Valor",
    "Total do Dia MZN 0.00",
    "Talões 0",
    "Vendas Recentes (máx. 20)",
    "# Data/Hora Operador Pagamento Itens Total",
    "Stock — Baixo (≤ 5)",
    "Produto Stock Validade",
    "Stock — Expirados",
    "Produto Lote Unid. Validade Dias de Atraso",
    "Stock — A expirar (≤ 30 dias)",
    "Produto Lote Unid. Validade Dias Restantes",
    "Página 1 de 1",
};

// GoogleTest builds a new fixture for each test, so `share` starts without offers every time and
// only collects what that one test exports.
class DailyReportPdfTest : public ShopFixture {
protected:
    // The report as the "PDF" action builds it from the boxes now, through the stand-in
    // save dialog.
    QByteArray exportedPdf() {
        // The figures and user names are loaded afresh on each call, so whatever the test has
        // stored by now is what the report shows. A message comes back only when the export fails.
        const std::optional<QString> message =
            exportDailyReport(shop(), ReportFigures::load(shop()), readUserNames(shop()), share);
        EXPECT_EQ(message, std::nullopt);
        // The service keeps every offer, so a second export in one test fails here unless the test
        // clears `share.offers` in between. This can't be an ASSERT, which needs a function
        // returning void; that is why the return below still has to handle an empty list.
        EXPECT_EQ(share.offers.size(), 1U);
        return share.offers.empty() ? QByteArray() : share.offers.back().bytes;
    }

    // Pages are joined in order with their footers and repeated header rows left in, so rows of a
    // table that crosses a page break are not adjacent in the result.
    static QStringList allLines(const PdfReadBack& pdf) {
        QStringList lines;
        for (int page = 0; page < pdf.pageCount(); ++page) {
            lines << pdf.lineTexts(page);
        }
        return lines;
    }

    // The box key is the record's own id, so sales put in one test need different ids.
    void putSale(const Record& sale) {
        box(boxes::kSales)->write(ss(reportText(sale, "id")), sale);
    }

    void putProduct(const Record& product) {
        box(boxes::kProducts)->write(ss(reportText(product, "id")), product);
    }

    RecordingShareService share;
};

TEST_F(DailyReportPdfTest, AnEmptyDayShowsEverySectionWithItsHeaderRow) {
    const PdfReadBack pdf(exportedPdf());
    ASSERT_EQ(pdf.pageCount(), 1);
    EXPECT_EQ(pdf.pageWidth(), kPageWidth);
    EXPECT_EQ(pdf.pageHeight(), kPageHeight);
    EXPECT_EQ(share.offers[0].fileName, "relatorio_2025-07-04.pdf");

    const std::vector<PdfLine> lines = pdf.lines();
    // An ASSERT, because the checks below index the first two lines.
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[0].text, "Farmácia Tovane,E.I — Relatório");
    EXPECT_TRUE(lines[0].bold);
    EXPECT_NEAR(lines[0].fontSize, 18, 0.5);
    EXPECT_NEAR(lines[0].left, kMargin, 0.5);
    EXPECT_EQ(lines[1].text, "Data: 2025-07-04");
    EXPECT_FALSE(lines[1].bold);
    EXPECT_NEAR(lines[1].fontSize, 12, 0.5);
    // Without address or phone the title block has two lines.
    EXPECT_EQ(pdf.lineTexts().mid(2), kEmptyReportAfterTitle);
    // The bold flag alone doesn't tell which typeface was used, so the font's name is checked in
    // the PDF too.
    EXPECT_TRUE(pdf.fontNames().contains("DejaVuSans-Bold"))
        << pdf.fontNames().join(", ").toStdString();
}

TEST_F(DailyReportPdfTest, TheTitleBlockNamesTheShopAsStored) {
    struct Case {
        // An unset optional leaves the setting out of the box altogether, which is a different
        // case from storing a text: with no stored name the title falls back to "Farmácia
        // Tovane,E.I". When address and phone are both given they share one line, joined by " · ",
        // and the phone gets the prefix "Tel: ".
        std::optional<const char*> name;
        std::optional<const char*> address;
        std::optional<const char*> phone;
        QString title;
        QString contact;  // empty: no third line
    };
    const Case cases[] = {
        {{}, "Bairro de Lumbela", {}, "Farmácia Tovane,E.I — Relatório", "Bairro de Lumbela"},
        {{}, {}, "+258 84 612 9050", "Farmácia Tovane,E.I — Relatório", "Tel: +258 84 612 9050"},
        {"Farmácia Nova", "Rua 1, Quelimane", "84 000 0000", "Farmácia Nova — Relatório",
         "Rua 1, Quelimane · Tel: 84 000 0000"},
        {"", "", "", "— Relatório", ""},
        {{}, "", "21 000 000", "Farmácia Tovane,E.I — Relatório", "Tel: 21 000 000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " / " + c.contact.toStdString());
        // A case writes only the settings it has, so those of the case before must go first.
        // Otherwise "Farmácia Nova" from the third case would still be the name in the fifth,
        // which expects the fallback.
        box(boxes::kKv)->removeAll(box(boxes::kKv)->keys());
        if (c.name) {
            putSetting(settings::kShopName, *c.name);
        }
        if (c.address) {
            putSetting(settings::kShopAddress, *c.address);
        }
        if (c.phone) {
            putSetting(settings::kShopPhone, *c.phone);
        }
        const PdfReadBack pdf(exportedPdf());
        const std::vector<PdfLine> lines = pdf.lines();
        // Three lines exist even without a contact line, because the first section title then
        // moves up into third place.
        ASSERT_GE(lines.size(), 3U);
        EXPECT_EQ(lines[0].text, c.title);
        EXPECT_EQ(lines[1].text, "Data: 2025-07-04");
        if (c.contact.isEmpty()) {
            EXPECT_EQ(lines[2].text, "Resumo do Dia");
        } else {
            EXPECT_EQ(lines[2].text, c.contact);
            EXPECT_NEAR(lines[2].fontSize, 10, 0.5);
        }
        // exportedPdf() expects exactly one offer, and this loop exports once per case through the
        // same service.
        share.offers.clear();
    }
}

TEST_F(DailyReportPdfTest, TheSectionTitlesCarryTheStoredThresholds) {
    putSetting(settings::kLowStockThreshold, 3);
    putSetting(settings::kExpiryWarnDays, 7);
    // A stock of -2 is under the threshold of 3, so the product is in the low-stock table. Its
    // name cell gains "— Contagem necessária", and the closing "—" in the expected row stands for
    // the missing expiry date.
    putProduct(productRecord("Vendido duas vezes", Value(-2), std::nullopt));
    const QStringList lines = PdfReadBack(exportedPdf()).lineTexts();
    EXPECT_TRUE(lines.contains("Stock — Baixo (≤ 3)"));
    EXPECT_TRUE(lines.contains("Vendido duas vezes — Contagem necessária -2 —"))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Stock — A expirar (≤ 7 dias)"));
}

TEST_F(DailyReportPdfTest, DaysAreCountedFromTheReportsMidnight) {
    const QDate today = now.date();
    putProduct(productRecord("Ontem", Value(10), today.addDays(-1)));
    putProduct(productRecord("Antigo", Value(10), today.addDays(-40)));
    putProduct(productRecord("Hoje", Value(10), today));
    putProduct(productRecord("Daqui a trinta", Value(10), today.addDays(30)));
    putProduct(productRecord("Longe", Value(10), today.addDays(31)));
    // The last second of the day is where counting from the current time would go wrong. From
    // 23:59:59, "Daqui a trinta" is only 29 days and one second away, and "Longe" 30 days and one
    // second, so whole elapsed days would give 29 and let "Longe" into the list. Counted from
    // midnight they are 30 and 31.
    now = QDateTime(today, QTime(23, 59, 59));

    const QStringList lines = PdfReadBack(exportedPdf()).lineTexts();
    // The two tables' header rows differ only in their last column, which tells where each table's
    // rows begin.
    const auto expired = lines.indexOf("Produto Lote Unid. Validade Dias de Atraso");
    const auto soon = lines.indexOf("Produto Lote Unid. Validade Dias Restantes");
    // indexOf gives -1 when a header is absent, and mid(-1 + 1) would then quietly compare rows
    // from the top of the report.
    ASSERT_GE(expired, 0);
    ASSERT_GE(soon, 0);
    // Products without lots of their own are their one lot, without a number.
    EXPECT_EQ(lines.mid(expired + 1, 3),
              (QStringList{"Antigo 10 2025-05-25 40", "Ontem 10 2025-07-03 1",
                           "Stock — A expirar (≤ 30 dias)"}));
    // A product expiring today still counts as expiring, with 0 days left, and not as expired. The
    // footer directly after the 30-day row shows that "Longe", at 31 days, was left out.
    EXPECT_EQ(
        lines.mid(soon + 1),
        (QStringList{"Hoje 10 2025-07-04 0", "Daqui a trinta 10 2025-08-03 30", "Página 1 de 1"}));
}

TEST_F(DailyReportPdfTest, ALongNameWrapsInItsColumnAndLeavesTheOthersWhole) {
    const QString name = QStringLiteral(
        "Paracetamol 500mg comprimidos revestidos com um nome tão comprido que não cabe numa "
        "só linha da coluna");
    putProduct(productRecord(name, Value(10), now.date().addDays(-1)));
    const QStringList lines = PdfReadBack(exportedPdf()).lineTexts();
    const auto title = lines.indexOf("Stock — Expirados");
    ASSERT_GE(title, 0);
    // The header row keeps "Validade" whole; the name takes two lines beside the date.
    const QStringList rest = lines.mid(title + 1, 4);
    // Compares whole words between spaces, so "Validade" does not count as "Valida". A lone
    // "Valida" would mean that the long name had squeezed the date column until its header broke
    // in two.
    const auto hasWord = [&](const char* word) {
        return std::any_of(rest.begin(), rest.end(), [&](const QString& line) {
            return line.split(' ').contains(QLatin1String(word));
        });
    };
    EXPECT_TRUE(hasWord("Validade")) << rest.join(" | ").toStdString();
    EXPECT_FALSE(hasWord("Valida")) << rest.join(" | ").toStdString();
    // The line holding the name's first word must also end with the date and the days overdue: the
    // other cells line up with the top of the wrapped name.
    EXPECT_TRUE(std::any_of(rest.begin(), rest.end(), [](const QString& line) {
        return line.endsWith(" 2025-07-03 1") && line.startsWith("Paracetamol");
    })) << rest.join(" | ").toStdString();
}

TEST_F(DailyReportPdfTest, TodaysSalesFillTheSummaryAndTheTwentyNewestTheRecentTable) {
    putUser("u_ana", "Ana");
    for (int n = 1; n <= 25; ++n) {
        // Each sale has its own minute, 08:01 to 08:25, which makes the newest-first order
        // certain. More than 59 sales would need another scheme, as QTime(8, 60) is not a valid
        // time.
        const QDateTime moment(now.date(), QTime(8, n));
        const char* payment = n % 2 == 0 ? "mpesa" : "dinheiro";
        putSale(saleRecord(n, ss(Utils::timestamp(moment)).c_str(), 10.0, payment,
                           n == 25 ? "u_gone" : "u_ana", 1 + n % 3));
    }
    // One second before the report's day starts: neither its 1000.00 nor a line for its payment
    // method may show in the summary.
    putSale(saleRecord(26, "2025-07-03T23:59:59.000", 1000.0, "cartao"));

    const PdfReadBack pdf(exportedPdf());
    const QStringList lines = allLines(pdf);
    const auto summary = lines.indexOf("Métrica Valor");
    ASSERT_GE(summary, 0);
    // The 13 odd numbers from 1 to 25 are paid in cash and the 12 even ones by M-Pesa, 10.00 each:
    // 130.00 + 120.00 = 250.00. Taking five lines includes the next section's title, which proves
    // that no other payment line follows.
    EXPECT_EQ(lines.mid(summary + 1, 5),
              (QStringList{"Total do Dia MZN 250.00", "Talões 25", "Dinheiro MZN 130.00",
                           "M-Pesa MZN 120.00", "Vendas Recentes (máx. 20)"}));

    const auto recent = lines.indexOf("# Data/Hora Operador Pagamento Itens Total");
    const auto lowStock = lines.indexOf("Stock — Baixo (≤ 5)");
    ASSERT_EQ(lowStock - recent - 1, 20);
    // Sale 25 belongs to "u_gone", who was never stored, so its operator reads "N/A". The items
    // column is 1 + n % 3: 2 for sale 25, 1 for sales 24 and 6. Twenty rows down from 25 end at 6.
    EXPECT_EQ(lines[recent + 1], "25 2025-07-04 08:25 N/A Dinheiro 2 MZN 10.00");
    EXPECT_EQ(lines[recent + 2], "24 2025-07-04 08:24 Ana M-Pesa 1 MZN 10.00");
    EXPECT_EQ(lines[recent + 20], "6 2025-07-04 08:06 Ana M-Pesa 1 MZN 10.00");

    // "#" sits at the table's left edge and "Total" against its right edge.
    for (const PdfLine& line : pdf.lines()) {
        if (line.text.startsWith("24 ")) {
            EXPECT_NEAR(line.left, kMargin + kCellPadding, 0.5);
            EXPECT_NEAR(line.right, kPageWidth - kMargin - kCellPadding, 0.5);
            EXPECT_NEAR(line.fontSize, 9, 0.5);
        }
    }
}

// Once some of the day's sales have a known cost, the summary gives the cost and the margin,
// and what was sold without a known cost.
TEST_F(DailyReportPdfTest, TheSummaryGivesTheDaysCostAndMarginWhenCostsAreKnown) {
    const QString moment = Utils::timestamp(QDateTime(now.date(), QTime(8, 0)));
    Record costed = saleRecord(1, ss(moment).c_str(), 10.0);
    // The first item is taken out, given its units and lot, and set back below as the sale's whole
    // item list. The lot carries the unit cost that the summary needs.
    Record item = costed.get("items")->list()[0].map();
    item.set("units", 2);
    item.set("lots", lotsValue({LotUnits{"L-1", QDate(2027, 1, 31), 2, 1.25}}));
    costed.set("items", store::ValueList{Value(item)});
    putSale(costed);
    putSale(saleRecord(2, ss(moment).c_str(), 10.0));  // sold before lots: no cost

    const QStringList lines = allLines(PdfReadBack(exportedPdf()));
    const auto summary = lines.indexOf("Métrica Valor");
    ASSERT_GE(summary, 0);
    // The cost is 2 units at 1.25 = 2.50. The margin is measured only against the sale whose cost
    // is known: 10.00 - 2.50 = 7.50, which is 75.0% of 10.00 and not of the day's 20.00. The other
    // sale's 10.00 is reported on its own line.
    EXPECT_EQ(lines.mid(summary + 1, 6),
              (QStringList{"Total do Dia MZN 20.00", "Talões 2", "Dinheiro MZN 20.00",
                           "Custo das vendas MZN 2.50", "Margem bruta MZN 7.50 (75.0%)",
                           "Vendas sem custo conhecido MZN 10.00"}));
}

TEST_F(DailyReportPdfTest, ALongTableRepeatsItsHeaderRowOnTheNextPage) {
    for (int n = 0; n < 150; ++n) {
        // Stock runs from 0 to 4, within the low-stock limit of 5, and an expiry 60 days ahead is
        // beyond the 30-day warning, so these rows belong to the low-stock table alone. The number
        // is padded to three digits to fit the pattern below.
        putProduct(productRecord(QStringLiteral("Produto %1").arg(n, 3, 10, QLatin1Char('0')),
                                 Value(n % 5), now.date().addDays(60)));
    }
    const PdfReadBack pdf(exportedPdf());
    ASSERT_GE(pdf.pageCount(), 2);

    const QString header = QStringLiteral("Produto Stock Validade");
    // Anchored at both ends with digits required, so repeated header rows, which also start with
    // "Produto", are not counted as products.
    const QRegularExpression productRow(QStringLiteral("^Produto \\d{3} \\d 2025-09-02$"));
    int productRows = 0;
    for (int page = 0; page < pdf.pageCount(); ++page) {
        const std::vector<PdfLine> lines = pdf.lines(page);
        for (const PdfLine& line : lines) {
            productRows += productRow.match(line.text).hasMatch() ? 1 : 0;
        }
        // The first page opens with the title block. Later pages must open with this table's
        // header, which holds only while the table reaches the last page; a different number of
        // products could let another section open it.
        if (page == 0) {
            continue;
        }
        ASSERT_GE(lines.size(), 2U);
        EXPECT_EQ(lines[0].text, header) << "page " << page + 1;
        EXPECT_TRUE(lines[0].bold);
        EXPECT_NEAR(lines[0].top, kMargin + kCellPadding, 2.0);
        // The content ends above the bottom margin, where only the page number stands.
        EXPECT_LE(lines[lines.size() - 2].bottom, kPageHeight - kMargin);

        // The repeated header row has its grey background: look beside its first word.
        const double dpi = 144;
        const QImage image = pdf.render(dpi, page);
        // Turns points into pixels: at 144 dpi one point is two pixels, so x = 26 reads column 52.
        // That x lies in the cell padding, left of the text at 29, so the sample is background and
        // not a letter.
        const auto pixel = [&](double x, double y) {
            return qGray(
                image.pixel(static_cast<int>(x * dpi / 72), static_cast<int>(y * dpi / 72)));
        };
        EXPECT_NEAR(pixel(kMargin + 2, lines[0].top), 224, 6);
        EXPECT_EQ(pixel(kMargin + 2, lines[1].top), 255);
    }
    // Summed over all pages, this shows that no row is lost or printed twice at a page break.
    EXPECT_EQ(productRows, 150);
}

TEST_F(DailyReportPdfTest, EveryPageCarriesItsNumberInTheFooter) {
    for (int n = 0; n < 200; ++n) {
        putProduct(productRecord(QStringLiteral("Produto %1").arg(n, 3, 10, QLatin1Char('0')),
                                 Value(n % 5), now.date().addDays(-1 - n % 7)));
    }
    const PdfReadBack pdf(exportedPdf());
    ASSERT_GE(pdf.pageCount(), 3);
    for (int page = 0; page < pdf.pageCount(); ++page) {
        const std::vector<PdfLine> lines = pdf.lines(page);
        // back() on an empty vector is undefined, so a page without lines has to stop the test
        // here.
        ASSERT_FALSE(lines.empty());
        const PdfLine& footer = lines.back();
        EXPECT_EQ(footer.text,
                  QStringLiteral("Página %1 de %2").arg(page + 1).arg(pdf.pageCount()));
        EXPECT_NEAR(footer.fontSize, 8, 0.5);
        EXPECT_NEAR(footer.right, kPageWidth - kMargin, 0.5);
        // The footer stands inside the bottom margin, between 842 - 24 = 818 points and the page's
        // edge.
        EXPECT_GT(footer.top, kPageHeight - kMargin);
        EXPECT_LT(footer.bottom, kPageHeight);
        const auto numbers = std::count_if(lines.begin(), lines.end(), [](const PdfLine& line) {
            return line.text.startsWith(QStringLiteral("Página "));
        });
        EXPECT_EQ(numbers, 1) << "page " << page + 1;
    }
}

TEST_F(DailyReportPdfTest, AFailedOfferGivesTheMessageToShow) {
    share.failWith = "disco cheio";
    // Called directly, since exportedPdf() expects an export without a message.
    const std::optional<QString> message =
        exportDailyReport(shop(), ReportFigures::load(shop()), readUserNames(shop()), share);
    EXPECT_EQ(message, "Falha ao exportar: disco cheio");
    // The offer is recorded even though it fails, and its bytes are a whole one-page PDF: the
    // document is built before the service is asked to take it.
    ASSERT_EQ(share.offers.size(), 1U);
    EXPECT_EQ(PdfReadBack(share.offers[0].bytes).pageCount(), 1);
}

TEST_F(DailyReportPdfTest, TheFileIsNamedByTheDayOfTheExport) {
    now = QDateTime(QDate(2025, 3, 5), QTime(18, 0));
    exportedPdf();
    EXPECT_EQ(share.offers[0].fileName, "relatorio_2025-03-05.pdf");
}

}  // namespace
}  // namespace velastra::test
