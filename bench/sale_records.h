#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "store/value.h"

namespace velastra::bench {

// How many sales the benchmark boxes hold.
inline constexpr std::size_t kSaleCount = 100'000;

// The id of sale n. Ids ascend with n, as creation-time ids do in a real box.
std::string saleId(std::size_t n);

// Sale n as the sales repository stores it: id, receiptNo, date, two items, total, payment
// method, received, change and user id. The same n and revision always give the same record;
// another revision is the same sale edited (other items and amounts, same id).
store::Record saleRecord(std::size_t n, unsigned revision = 0);

// Sales first .. first + count - 1 as a write batch.
std::vector<std::pair<store::Key, store::Value>> saleBatch(std::size_t first, std::size_t count,
                                                           unsigned revision = 0);

}  // namespace velastra::bench
