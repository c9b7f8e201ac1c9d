#pragma once

#include <optional>

#include "reports/report_settings.h"

class QWidget;

namespace velastra {

// "Configurar Alertas", confirmed by "Guardar": the low-stock threshold and the days before
// expiry to warn, digits only, starting at `current`. Nothing when the dialog is not
// confirmed; otherwise the thresholds typed, where a field left empty or too large for 64 bits
// keeps its current value.
std::optional<ReportThresholds> askThresholds(const ReportThresholds& current, QWidget* parent);

}  // namespace velastra
