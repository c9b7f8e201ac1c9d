#include "report_export.h"

#include "common/clock.h"
#include "common/repo_error.h"
#include "documents/pdf_fonts.h"
#include "reports/daily_report.h"
#include "reports/daily_report_pdf.h"

namespace velastra {

std::optional<QString> exportDailyReport(Shop& shop, const ReportFigures& figures,
                                         const UserNames& userNames, ShareService& shareService) {
    PdfFonts::ensureLoaded();
    const PdfTheme theme = PdfFonts::theme();
    const ReportShop texts = readReportShop(shop);
    const QDateTime now = clock::now();
    const QByteArray pdf = buildDailyReportPdf(dailyReport(figures, texts, userNames, now), theme);
    // The name takes the date anew: an export begun just before midnight is named by the
    // day on which it is offered.
    const QString fileName =
        dailyReportFileName(clock::now().toLocalTime().date(), figures.chosenTill());
    try {
        shareService.offerFile(pdf, fileName);
    } catch (const std::exception& error) {
        return QStringLiteral("Falha ao exportar: ") + errorText(error);
    }
    return std::nullopt;
}

}  // namespace velastra
