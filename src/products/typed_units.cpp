#include "typed_units.h"

#include <algorithm>

namespace velastra {

std::optional<qint64> readTypedUnits(const QString& text) {
    const QString digits = text.trimmed();
    // Eighteen digits always fit in a qint64.
    if (digits.isEmpty() || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(),
                     [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); })) {
        return std::nullopt;
    }
    return digits.toLongLong();
}

}  // namespace velastra
