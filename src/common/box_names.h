#pragma once

#include <array>

namespace velastra::boxes {

inline constexpr const char* kKv = "kv";
inline constexpr const char* kUsers = "users";
inline constexpr const char* kProducts = "products";
inline constexpr const char* kSales = "sales";
inline constexpr const char* kStockLog = "stock_log";
inline constexpr const char* kExpenses = "expenses";

// The order in which start-up opens them.
inline constexpr std::array<const char*, 6> kStartupOrder = {kKv,    kUsers,     kProducts,
                                                             kSales, kStockLog, kExpenses};

}  // namespace velastra::boxes
