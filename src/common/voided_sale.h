#pragma once

#include "common/record_access.h"

namespace velastra {

// The fields a voided sale gains after its own, in this order; a sale never voided has none
// of them, so it stays byte for byte as it was stored.
namespace voidfield {
inline constexpr const char* kVoidedAt = "voidedAt";
inline constexpr const char* kVoidedBy = "voidedBy";
inline constexpr const char* kVoidReason = "voidReason";
}  // namespace voidfield

// What lists, details and reprints show of a voided sale.
inline constexpr const char* kVoidedMark = "ANULADA";

// Whether the sale has been voided (it carries a `voidedAt`).
inline bool isVoided(const Record& sale) {
    const Value* at = sale.get(voidfield::kVoidedAt);
    return at != nullptr && !at->isNull();
}

}  // namespace velastra
