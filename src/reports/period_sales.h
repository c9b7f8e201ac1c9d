#pragma once

#include <QString>

#include <cstddef>
#include <vector>

#include "reports/report_figures.h"
#include "reports/report_period.h"

namespace velastra {

// The sales of a period as the reports list them: newest first, voided ones included (they
// are shown marked, and can be opened and reprinted), and, when `search` is not blank, only
// those whose receipt number is the one typed. A number alone ("123") finds that number at
// every till; with a till's code ("A-123", any case) only at that till; a leading "#" or "Nº"
// is ignored. Only what the figures noted of each sale is read, save for the rare sale whose
// stored number is not a whole number, which is read whole and compared as receiptLabel
// shows it.
std::vector<std::size_t> periodSales(const ReportFigures& figures, const ReportPeriod& period,
                                     const QString& search = {});

}  // namespace velastra
