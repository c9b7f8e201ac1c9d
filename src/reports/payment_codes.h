#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velastra {

// The payment codes met among the sales, each numbered in the order first met, so that years
// of sales hold a small number each instead of a text.
class PaymentCodes {
public:
    std::size_t indexOf(std::string_view code);
    std::size_t indexOf(const QString& code);
    const QString& code(std::size_t index) const { return _codes[index]; }
    // Every code met, in the order first met.
    const std::vector<QString>& codes() const { return _codes; }

private:
    std::vector<QString> _codes;
    std::vector<std::string> _codesUtf8;  // the same codes, to compare stored texts with
};

}  // namespace velastra
