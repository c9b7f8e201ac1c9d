#include "thresholds_dialog.h"

#include <QLineEdit>

#include <algorithm>

#include "ui/character_filter.h"
#include "ui/form_dialog.h"
#include "ui/text_field.h"

namespace velastra {
namespace {

// Digits only, so the text is a number unless empty or too large for 64 bits.
qint64 thresholdFrom(const QString& text, qint64 current) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::max<qint64>(value, 0) : current;
}

}  // namespace

std::optional<ReportThresholds> askThresholds(const ReportThresholds& current, QWidget* parent) {
    ui::FormDialog dialog(QStringLiteral("Configurar Alertas"), QStringLiteral("Guardar"), parent);
    dialog.setFieldSpacing(8);
    ui::TextField* low = dialog.addTextField(QStringLiteral("Limiar de Stock Baixo (≤)"));
    ui::TextField* days = dialog.addTextField(QStringLiteral("Avisar Validade em (dias)"));
    for (ui::TextField* field : {low, days}) {
        ui::keepOnly(field->edit(), ui::kDigits);
        field->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    low->edit()->setText(QString::number(current.lowStock));
    days->edit()->setText(QString::number(current.expiryWarnDays));
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    ReportThresholds thresholds;
    thresholds.lowStock = thresholdFrom(low->text(), current.lowStock);
    thresholds.expiryWarnDays = thresholdFrom(days->text(), current.expiryWarnDays);
    return thresholds;
}

}  // namespace velastra
