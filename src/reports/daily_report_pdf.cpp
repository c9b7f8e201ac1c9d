/*
 * Lays the texts of a daily report out as an A4 PDF held in memory. buildPdf sends the title lines
 * and the five sections through a PdfPageFlow, which breaks the pages, and each section pairs the
 * report's texts with column shapes fixed here. The whole document is built twice, because "Página
 * n de N" needs a total that is known only once everything has been placed.
 */
#include "daily_report_pdf.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include "common/utils.h"
#include "reports/pdf_page_flow.h"

namespace velastra {
namespace {

// Device units per inch. At 1200 a point is 1200 / 72, about 16.7 units, so the 24-point margin
// comes to 400 units.
constexpr int kResolution = 1200;
constexpr double kMargin = 24.0;
constexpr double kSectionSize = 12.0;

PdfTableData tableOf(const ReportSection& section, std::vector<PdfTableColumn> columns) {
    return PdfTableData{std::move(columns), section.headers, section.rows};
}

// The column shapes of each table; the texts come from the report.
std::vector<PdfTableColumn> summaryColumns() {
    return {PdfTableColumn::content(Qt::AlignLeft), PdfTableColumn::content(Qt::AlignRight)};
}

// One shape per header of the recent sales, in the same order; a text beyond the sixth would not
// be drawn. A4 leaves about 547 points between the margins, the fixed columns take 134, and the
// shares split the other 413: the 2 of 4.7 gets about 176.
std::vector<PdfTableColumn> recentSalesColumns() {
    return {
        PdfTableColumn::fixed(28, Qt::AlignLeft),    PdfTableColumn::share(2, Qt::AlignLeft),
        PdfTableColumn::share(1.5, Qt::AlignLeft),   PdfTableColumn::share(1.2, Qt::AlignLeft),
        PdfTableColumn::fixed(36, Qt::AlignHCenter), PdfTableColumn::fixed(70, Qt::AlignRight),
    };
}

std::vector<PdfTableColumn> lowStockColumns() {
    return {PdfTableColumn::share(2, Qt::AlignLeft), PdfTableColumn::fixed(40, Qt::AlignHCenter),
            PdfTableColumn::fixed(70, Qt::AlignHCenter)};
}

// No alignment is given, so the layout centres the headers and sets the cells left, at the top of
// their row.
std::vector<PdfTableColumn> expiryColumns() {
    return {PdfTableColumn::content(), PdfTableColumn::content(), PdfTableColumn::content(),
            PdfTableColumn::content(), PdfTableColumn::content()};
}

// The gap comes after heading(), so the flow holds it back too and title, gap and table start stay
// on one page.
void section(PdfPageFlow& flow, const ReportSection& content, std::vector<PdfTableColumn> columns) {
    flow.heading(content.title, kSectionSize, true);
    flow.gap(6);
    flow.table(tableOf(content, std::move(columns)));
}

struct BuiltPdf {
    QByteArray bytes;
    int pageCount = 0;
};

// Builds the document; with `numberedPages` above 0 every page carries its number.
BuiltPdf buildPdf(const DailyReport& report, const PdfTheme& theme, int numberedPages) {
    int pageCount = 0;
    QBuffer buffer;
    // The inner block destroys the flow and then the writer before the buffer is read. If
    // something throws, the flow's painter likewise ends while its writer still exists.
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setCreator(QStringLiteral("Velastra"));
        writer.setTitle(report.title);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kMargin, kMargin, kMargin, kMargin),
                                         QPageLayout::Point));
        PdfPageFlow flow(writer, theme, numberedPages);
        flow.text(report.title, 18, true);
        flow.text(report.dateLine, 12, false);
        if (!report.tillLine.isEmpty()) {
            flow.text(report.tillLine, 12, false);
        }
        if (!report.contactLine.isEmpty()) {
            flow.text(report.contactLine, 10, false);
        }
        if (!report.nuitLine.isEmpty()) {
            flow.text(report.nuitLine, 10, false);
        }
        flow.gap(12);
        section(flow, report.summary, summaryColumns());
        flow.gap(16);
        section(flow, report.recentSales, recentSalesColumns());
        flow.gap(16);
        section(flow, report.lowStock, lowStockColumns());
        flow.gap(16);
        section(flow, report.expired, expiryColumns());
        flow.gap(12);
        section(flow, report.expiringSoon, expiryColumns());
        flow.finish();
        // Read after finish(), which may itself begin a page for a heading still held back, and
        // before the flow is gone.
        pageCount = flow.pageCount();
    }
    return {buffer.data(), pageCount};
}

}  // namespace

QByteArray buildDailyReportPdf(const DailyReport& report, const PdfTheme& theme) {
    // The first flow counts the pages, the second numbers them.
    const int pageCount = buildPdf(report, theme, 0).pageCount;
    // Both runs break pages alike, since the footer lies outside the content area.
    return buildPdf(report, theme, pageCount).bytes;
}

QString dailyReportFileName(const QDate& date, const std::optional<QString>& till) {
    return QStringLiteral("relatorio_") + tillNamePart(till) + Utils::dateYmd(date) +
           QStringLiteral(".pdf");
}

}  // namespace velastra
