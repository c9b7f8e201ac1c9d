/*
 * Builds a form from the current alert settings, waits for the answer and turns the typed text
 * back into numbers. The current values serve twice: they fill the fields at the start and stand
 * in for any text that does not convert. The lock field exists only when the caller passes lock
 * minutes, and the answer carries them only in that case.
 */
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
    // An empty text fails the conversion and gives `current`, while a typed 0 converts and stays
    // 0.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::max<qint64>(value, 0) : current;
}

}  // namespace

std::optional<AlertSettings> askAlertSettings(const AlertSettings& current, QWidget* parent) {
    ui::FormDialog dialog(QStringLiteral("Configurar Alertas"), QStringLiteral("Guardar"), parent);
    dialog.setFieldSpacing(8);
    ui::TextField* low = dialog.addTextField(QStringLiteral("Limiar de Stock Baixo (≤)"));
    ui::TextField* days = dialog.addTextField(QStringLiteral("Avisar Validade em (dias)"));
    ui::TextField* lock = nullptr;
    // Without lock minutes `lock` stays null, and each later step tests it before use.
    if (current.lockMinutes) {
        lock = dialog.addTextField(QStringLiteral("Bloquear após N minutos sem uso"));
        lock->edit()->setPlaceholderText(QStringLiteral("0 = nunca"));
    }
    for (ui::TextField* field : {low, days, lock}) {
        if (field != nullptr) {
            ui::keepOnly(field->edit(), ui::kDigits);
            field->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
        }
    }
    low->edit()->setText(QString::number(current.thresholds.lowStock));
    days->edit()->setText(QString::number(current.thresholds.expiryWarnDays));
    if (lock != nullptr) {
        lock->edit()->setText(QString::number(*current.lockMinutes));
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    AlertSettings answer;
    answer.thresholds.lowStock = thresholdFrom(low->text(), current.thresholds.lowStock);
    answer.thresholds.expiryWarnDays =
        thresholdFrom(days->text(), current.thresholds.expiryWarnDays);
    // `lock` was made only because `current.lockMinutes` holds a value, so reading that value here
    // is valid.
    if (lock != nullptr) {
        answer.lockMinutes = thresholdFrom(lock->text(), *current.lockMinutes);
    }
    return answer;
}

}  // namespace velastra
