/*
 * Works out the first and last day of a chosen period from the date it is given, reading no clock
 * itself, and writes a period as text.
 */
#include "report_period.h"

#include "common/utils.h"

namespace velastra {

ReportPeriod periodOf(PeriodChoice choice, const QDate& today) {
    switch (choice) {
        case PeriodChoice::Yesterday: {
            const QDate yesterday = today.addDays(-1);
            return {yesterday, yesterday};
        }
        case PeriodChoice::ThisWeek: {
            // Qt counts Monday as 1 and Sunday as 7: a Wednesday goes back 2 days, a Sunday 6.
            const QDate monday = today.addDays(1 - today.dayOfWeek());
            return {monday, monday.addDays(6)};
        }
        case PeriodChoice::ThisMonth: {
            const QDate first(today.year(), today.month(), 1);
            // The day before the next month's first, which suits any month length: February 2028
            // ends on the 29th.
            return {first, first.addMonths(1).addDays(-1)};
        }
        case PeriodChoice::LastMonth: {
            const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
            return {first, first.addMonths(1).addDays(-1)};
        }
        case PeriodChoice::Today:
        case PeriodChoice::Other:
            break;
    }
    return {today, today};
}

QString periodText(const ReportPeriod& period) {
    if (period.isSingleDay()) {
        return Utils::dateYmd(period.first);
    }
    return Utils::dateYmd(period.first) + QStringLiteral(" a ") + Utils::dateYmd(period.last);
}

}  // namespace velastra
