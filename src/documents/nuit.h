#pragma once

#include <QString>

#include <optional>

namespace velastra {

// The shop's tax number (NUIT): nine digits. People write it in groups ("400 123 456"); it is
// kept as the digits alone.
inline constexpr qsizetype kNuitDigits = 9;

// The typed NUIT without its blanks.
QString nuitDigits(const QString& typed);
// Nothing when `typed` is empty or nine digits once its blanks are taken out; else the
// sentence that refuses it.
std::optional<QString> nuitRefusal(const QString& typed);

}  // namespace velastra
