#pragma once

#include <QDate>
#include <QString>

#include <array>

namespace velastra {

// The periods the reports can be shown for, in the order the period choice offers them.
enum class PeriodChoice { Today, Yesterday, ThisWeek, ThisMonth, LastMonth, Other };

struct PeriodOption {
    PeriodChoice choice;
    const char* label;
};

inline constexpr std::array<PeriodOption, 6> kPeriodOptions = {{
    {PeriodChoice::Today, "Hoje"},
    {PeriodChoice::Yesterday, "Ontem"},
    {PeriodChoice::ThisWeek, "Esta semana"},
    {PeriodChoice::ThisMonth, "Este mês"},
    {PeriodChoice::LastMonth, "Mês anterior"},
    {PeriodChoice::Other, "Outro período"},
}};

// Local calendar days from `first` to `last`, both included.
struct ReportPeriod {
    QDate first;
    QDate last;

    bool isSingleDay() const { return first == last; }
    qint64 dayCount() const { return first.daysTo(last) + 1; }
    bool operator==(const ReportPeriod&) const = default;
};

// The days of a choice seen from `today`: a week runs from Monday to Sunday and a month from
// its first day to its last, so that the figures of this week or month are those of the days
// so far. "Outro período" has no days of its own and gives today alone.
ReportPeriod periodOf(PeriodChoice choice, const QDate& today);

// "2026-12-01 a 2026-12-31", or the one date of a single day.
QString periodText(const ReportPeriod& period);

}  // namespace velastra
