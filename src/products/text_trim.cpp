#include "text_trim.h"

namespace velastra {
namespace {

// QChar::isSpace() is exactly the Unicode White_Space property.
bool isTrimmed(QChar c) {
    return c.isSpace() || c.unicode() == 0xFEFF;
}

}  // namespace

QStringView trimText(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin])) {
        ++begin;
    }
    while (end > begin && isTrimmed(text[end - 1])) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

}  // namespace velastra
