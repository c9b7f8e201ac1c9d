#pragma once

#include <QString>
#include <QtGlobal>

namespace velastra::money {

// An amount in whole cents, as the screens show it with two decimals: 53.550000000000004
// and 53.55 are the same 5355 cents. Amounts are compared and subtracted in cents, so that
// an amount typed exactly as shown always equals what was shown.
qint64 toCents(double amount);
double fromCents(qint64 cents);

// Whether two amounts show the same at two decimals.
inline bool sameAtCents(double a, double b) {
    return toCents(a) == toCents(b);
}

// What a typed amount reads as. In Mozambique the comma is the decimal mark, so a comma and a
// point both mark the cents; blanks around the text are ignored.
struct TypedAmount {
    enum class Status {
        Empty,          // nothing but blanks
        Valid,          // digits with at most one decimal mark
        TwoSeparators,  // two or more decimal marks, such as "1.250,00"
        Invalid,        // any other character, or no digit at all
    };
    Status status = Status::Empty;
    double value = 0.0;  // set only when valid

    bool isValid() const { return status == Status::Valid; }
};

TypedAmount readTypedAmount(const QString& text);

// The refusal shown for a text with two or more decimal marks.
QString twoSeparatorsMessage(const QString& text);

// The characters a money field lets through: digits and both decimal marks.
inline constexpr const char* kAmountCharacters = "0123456789.,";

}  // namespace velastra::money
