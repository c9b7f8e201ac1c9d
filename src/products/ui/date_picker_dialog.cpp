/*
 * Puts a QCalendarWidget in a modal dialog with a cancel and a confirm button. The calendar itself
 * holds the chosen day, and selectedDate() just reads it. It has a selected day after a cancel
 * too, so the date counts only when exec() returned Accepted. The two free functions work out the
 * range that a caller passes in for expiry dates.
 */
#include "date_picker_dialog.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "ui/icons.h"
#include "ui/theme.h"

namespace velastra {

DatePickerDialog::DatePickerDialog(const QDate& initial, const QDate& first, const QDate& last,
                                   QWidget* parent)
    : QDialog(parent), _calendar(new QCalendarWidget(this)) {
    setWindowTitle(QStringLiteral("Seleccionar data"));
    setModal(true);
    auto* heading = new QLabel(QStringLiteral("Seleccionar data"), this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    // The locale first: it brings its own first day of the week, which the grid is laid out by.
    _calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Mozambique));
    _calendar->setFirstDayOfWeek(Qt::Monday);
    _calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    _calendar->setGridVisible(false);
    _calendar->setMinimumSize(360, 260);
    // The range goes in before the selection, because the calendar moves a date outside its range
    // to the nearest end: with a range from 2023-01-01, an initial 2020-05-10 selects 2023-01-01.
    _calendar->setDateRange(first, last);
    _calendar->setSelectedDate(initial);
    const ui::ColorScheme& c = ui::colors();
    // The arrows are Qt's own child buttons, found by their object names. Where no such child
    // exists, the lookup gives null and the calendar keeps its arrows as they are.
    for (const auto& [name, icon] : {std::pair{"qt_calendar_prevmonth", ui::Icon::ChevronLeft},
                                     std::pair{"qt_calendar_nextmonth", ui::Icon::ChevronRight}}) {
        if (auto* arrow = _calendar->findChild<QToolButton*>(QLatin1String(name))) {
            arrow->setIcon(ui::makeIcon(icon, c.onPrimary, 24));
        }
    }

    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setAutoDefault(false);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setProperty("filled", true);
    ok->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    column->addWidget(heading);
    column->addWidget(_calendar);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Enter or a double click on a day confirms just as the OK button does.
    connect(_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
}

QDate DatePickerDialog::selectedDate() const {
    return _calendar->selectedDate();
}

QDate firstExpiryDay(const QDate& today) {
    // Taken from the year alone: any today in 2025 gives 2023-01-01.
    return QDate(today.year() - 2, 1, 1);
}

QDate lastExpiryDay(const QDate& today) {
    // The same today gives 2035-01-01, which can itself be picked since the calendar's range
    // includes both ends.
    return QDate(today.year() + 10, 1, 1);
}

}  // namespace velastra
