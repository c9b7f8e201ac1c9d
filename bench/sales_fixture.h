#pragma once

#include <cstdint>
#include <string>

namespace velastra::bench {

// The sales box of kSaleCount sales and its SQLite twin, made once per run.
struct SalesFixture {
    std::string storeDir;  // the box store's home: holds sales.box
    std::string boxPath;
    std::string sqlitePath;
    std::uint64_t boxBytes = 0;
};

// Writes both on first use (the box through BoxStore::writeAll in batches, the table in one
// transaction) and checks that both give back the same records. The box is closed again.
const SalesFixture& salesFixture();

}  // namespace velastra::bench
