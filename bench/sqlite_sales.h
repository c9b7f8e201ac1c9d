#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "store/value.h"

namespace velastra::bench {

// The SQLite twin of the sales box: one row per sale, holding its id and its record as JSON.
inline constexpr const char* kCreateSalesTable =
    "CREATE TABLE sales(id TEXT PRIMARY KEY, doc TEXT)";
inline constexpr const char* kInsertSale = "INSERT INTO sales(id, doc) VALUES(?, ?)";

// Opens the database and reads every sale into the values a box gives, in id order (the rows
// were inserted in that order). `expected` only sizes the result ahead.
std::vector<store::Value> loadSales(const std::string& path, std::size_t expected);

}  // namespace velastra::bench
