#pragma once

#include <optional>

#include "reports/report_period.h"

class QWidget;

namespace velastra {

// The two dates of "Outro período": "De" and "Até" (yyyy-MM-dd, with a calendar), starting at
// `initial`; confirmed by "Aplicar". Nothing when the dialog is not confirmed; the dates as
// chosen otherwise, the first possibly after the last.
std::optional<ReportPeriod> askPeriod(const ReportPeriod& initial, QWidget* parent);

}  // namespace velastra
