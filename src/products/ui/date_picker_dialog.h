#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;

namespace velastra {

// A calendar in a modal dialog. It answers with a date only through "OK" (or by activating a
// day); "Cancelar" and closing the dialog answer nothing.
class DatePickerDialog final : public QDialog {
    Q_OBJECT
public:
    // Starts at `initial`; a start outside [first, last] shows the nearest allowed day.
    DatePickerDialog(const QDate& initial, const QDate& first, const QDate& last, QWidget* parent);

    QDate selectedDate() const;
    QCalendarWidget* calendar() const { return _calendar; }

private:
    QCalendarWidget* _calendar;
};

// The days the expiry picker offers: 1 January two years before today's year to 1 January
// ten years after it.
QDate firstExpiryDay(const QDate& today);
QDate lastExpiryDay(const QDate& today);

}  // namespace velastra
