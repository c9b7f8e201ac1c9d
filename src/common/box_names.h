#pragma once

#include <array>
#include <string_view>

namespace velastra::boxes {

inline constexpr const char* kKv = "kv";
inline constexpr const char* kUsers = "users";
inline constexpr const char* kProducts = "products";
inline constexpr const char* kSales = "sales";
inline constexpr const char* kStockLog = "stock_log";
inline constexpr const char* kExpenses = "expenses";
// The openings and closings of the till's cash drawer.
inline constexpr const char* kCashSessions = "cash_sessions";

// The order in which start-up opens them.
inline constexpr std::array<const char*, 7> kStartupOrder = {
    kKv, kUsers, kProducts, kSales, kStockLog, kExpenses, kCashSessions};

// A box that copies made before it existed do not hold: such a copy restores it empty.
inline bool isLaterBox(std::string_view name) {
    return name == kCashSessions;
}

}  // namespace velastra::boxes
