#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

#include "reports/report_figures.h"
#include "reports/report_settings.h"

namespace velastra {

// One section of the daily report: its title and its table as texts.
struct ReportSection {
    QString title;
    QStringList headers;
    std::vector<QStringList> rows;
};

// Everything the daily report prints, as texts.
struct DailyReport {
    QString title;        // the shop's name + " — Relatório"
    QString dateLine;     // "Data: " + the report's date
    QString contactLine;  // the address and "Tel: " + phone, joined by " · "; empty: no line
    QString nuitLine;     // "NUIT: " + the shop's NUIT, under it; empty: no line
    QString tillLine;     // the till whose sales are reported (tillLabel); empty: the whole shop
    ReportSection summary;
    ReportSection recentSales;
    ReportSection lowStock;
    ReportSection expired;
    ReportSection expiringSoon;
};

// The report of the day of `now` (a local time, read once), from the figures as loaded and
// their thresholds, of the till chosen in the figures. Throws std::runtime_error for a `total` or
// `stock` that is not a number.
DailyReport dailyReport(const ReportFigures& figures, const ReportShop& shop,
                        const UserNames& userNames, const QDateTime& now);

}  // namespace velastra
