/*
 * Asks for a period in a modal form with two date fields, and returns their dates only when the
 * form is accepted.
 */
#include "period_dialog.h"

#include <QDateEdit>
#include <QLabel>

#include "ui/form_dialog.h"

namespace velastra {
namespace {

// Adds the label before the field, so that it stands above or ahead of it, and returns the field
// so that its date can be read after exec().
QDateEdit* dateField(ui::FormDialog& dialog, const QString& label, const QDate& date,
                     const char* name) {
    dialog.addText(label);
    auto* edit = new QDateEdit(date);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    dialog.addWidget(edit);
    return edit;
}

}  // namespace

std::optional<ReportPeriod> askPeriod(const ReportPeriod& initial, QWidget* parent) {
    ui::FormDialog dialog(QStringLiteral("Outro período"), QStringLiteral("Aplicar"), parent);
    dialog.setFieldSpacing(8);
    QDateEdit* first = dateField(dialog, QStringLiteral("De"), initial.first, "periodFirst");
    QDateEdit* last = dateField(dialog, QStringLiteral("Até"), initial.last, "periodLast");
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return ReportPeriod{first->date(), last->date()};
}

}  // namespace velastra
