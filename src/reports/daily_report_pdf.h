#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

#include "documents/pdf_fonts.h"
#include "reports/daily_report.h"

namespace velastra {

// The daily report as a PDF on A4 portrait pages with 24-point margins: the title block, then
// the five sections, each a title and a table that continues over pages with its header row
// repeated. Needs the fonts loaded (PdfFonts::ensureLoaded).
QByteArray buildDailyReportPdf(const DailyReport& report, const PdfTheme& theme);

// "relatorio_" + the date as yyyy-MM-dd + ".pdf".
QString dailyReportFileName(const QDate& date, const std::optional<QString>& till = {});

}  // namespace velastra
