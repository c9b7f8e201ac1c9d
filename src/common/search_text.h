#pragma once

#include <QString>

namespace velastra {

// Text as every search compares it: lower case and without accents, so that "acido" finds
// "Ácido fólico" and "ACIDO" finds it too.
QString searchFolded(const QString& text);

}  // namespace velastra
