#pragma once

#include <QString>

#include <optional>

namespace velastra {

// A count of units as typed: digits only, around them at most spaces, and no more than
// fit in a count. Anything else ("1,5", "-5", "5 caixas") is no count at all, rather than the
// digits picked out of it.
std::optional<qint64> readTypedUnits(const QString& text);

}  // namespace velastra
