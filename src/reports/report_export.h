#pragma once

#include <QString>

#include <optional>

#include "reports/report_figures.h"
#include "reports/report_settings.h"
#include "reports/share_service.h"

namespace velastra {

// The "PDF" action of the reports screen: loads the fonts, builds the daily report of today
// from the figures as loaded, with the shop's details as stored now, and offers it as
// "relatorio_<date>.pdf". Gives the message to show when the offer fails ("Falha ao
// exportar: " and the failure's text), else nothing. A failure before the offer (the fonts,
// the settings, the document) is thrown and shows no message.
std::optional<QString> exportDailyReport(Shop& shop, const ReportFigures& figures,
                                         const UserNames& userNames, ShareService& shareService);

}  // namespace velastra
