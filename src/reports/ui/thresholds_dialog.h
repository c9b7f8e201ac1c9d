#pragma once

#include <QtGlobal>

#include <optional>

#include "reports/report_settings.h"

class QWidget;

namespace velastra {

// What "Configurar Alertas" edits: the report thresholds and, for administrators only, the
// minutes without use before the till locks.
struct AlertSettings {
    ReportThresholds thresholds;
    std::optional<qint64> lockMinutes;  // nothing: not shown, not changed
};

// "Configurar Alertas", confirmed by "Guardar": the low-stock threshold and the days before
// expiry to warn and, when `current` has lock minutes, "Bloquear após N minutos sem uso";
// digits only, starting at `current`. Nothing when the dialog is not confirmed; otherwise the
// values typed, where a field left empty or too large for 64 bits keeps its current value.
std::optional<AlertSettings> askAlertSettings(const AlertSettings& current, QWidget* parent);

}  // namespace velastra
