#include "payment_codes.h"

#include <algorithm>

namespace velastra {

std::size_t PaymentCodes::indexOf(std::string_view code) {
    // Most sales name one of a handful of codes: compared as stored, before any text is made.
    const auto known = std::find(_codesUtf8.begin(), _codesUtf8.end(), code);
    if (known != _codesUtf8.end()) {
        return static_cast<std::size_t>(known - _codesUtf8.begin());
    }
    return indexOf(QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())));
}

std::size_t PaymentCodes::indexOf(const QString& code) {
    const auto known = std::find(_codes.begin(), _codes.end(), code);
    if (known != _codes.end()) {
        return static_cast<std::size_t>(known - _codes.begin());
    }
    _codes.push_back(code);
    _codesUtf8.push_back(code.toStdString());
    return _codes.size() - 1;
}

}  // namespace velastra
