#pragma once

#include <QString>
#include <QStringView>

namespace velastra {

// `text` without leading and trailing white space as Unicode defines it (the no-break space
// included) and without byte order marks (U+FEFF), so that a name read from a file that
// starts with one comes out clean.
QStringView trimText(QStringView text);
inline QString trimmedText(QStringView text) {
    return trimText(text).toString();
}

}  // namespace velastra
