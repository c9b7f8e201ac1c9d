/*
 * Strips the blanks from a typed NUIT and checks what remains, treating an empty one as
 * acceptable.
 */
#include "nuit.h"

#include <algorithm>

namespace velastra {

QString nuitDigits(const QString& typed) {
    QString digits = typed;
    // Only plain spaces are taken out between digits; a tab there stays and makes the number
    // refused.
    digits.remove(QLatin1Char(' '));
    return digits.trimmed();
}

std::optional<QString> nuitRefusal(const QString& typed) {
    const QString digits = nuitDigits(typed);
    const bool allDigits = std::all_of(digits.begin(), digits.end(), [](QChar c) {
        // Compared with '0' to '9' because QChar::isDigit also accepts the digits of other
        // scripts.
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (digits.isEmpty() || (allDigits && digits.size() == kNuitDigits)) {
        return std::nullopt;
    }
    return QStringLiteral("NUIT inválido: \"") + typed.trimmed() +
           QStringLiteral("\". O NUIT tem 9 algarismos.");
}

}  // namespace velastra
