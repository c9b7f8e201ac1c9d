#include "money.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace velastra::money {

qint64 toCents(double amount) {
    if (!std::isfinite(amount)) {
        return 0;
    }
    // Far beyond any amount of a till, and beyond what the digits below can hold.
    constexpr double kLimit = 9.0e16;
    if (amount >= kLimit) {
        return std::numeric_limits<qint64>::max();
    }
    if (amount <= -kLimit) {
        return std::numeric_limits<qint64>::min();
    }
    // Rounded exactly as the two-decimal display rounds, so that the cents compared are the
    // cents shown ("1.115" is stored just below 1.115 and shows as 1.11): the digits of the
    // text, without its point, are the cents.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", amount);
    qint64 cents = 0;
    bool negative = false;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '-') {
            negative = true;
        } else if (*c >= '0' && *c <= '9') {
            cents = cents * 10 + (*c - '0');
        }
    }
    return negative ? -cents : cents;
}

double fromCents(qint64 cents) {
    return static_cast<double>(cents) / 100.0;
}

TypedAmount readTypedAmount(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    QString number;
    number.reserve(trimmed.size());
    qsizetype digits = 0;
    qsizetype marks = 0;
    bool otherCharacter = false;
    for (const QChar c : trimmed) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
            number += c;
        } else if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            ++marks;
            number += QLatin1Char('.');
        } else {
            otherCharacter = true;
        }
    }
    if (otherCharacter || digits == 0) {
        return {TypedAmount::Status::Invalid, 0.0};
    }
    if (marks > 1) {
        return {TypedAmount::Status::TwoSeparators, 0.0};
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return {TypedAmount::Status::Invalid, 0.0};
    }
    return {TypedAmount::Status::Valid, value};
}

QString twoSeparatorsMessage(const QString& text) {
    return QStringLiteral("Valor inválido: \"") + text.trimmed() +
           QStringLiteral("\". Use uma só vírgula (ou ponto) antes dos cêntimos.");
}

}  // namespace velastra::money
