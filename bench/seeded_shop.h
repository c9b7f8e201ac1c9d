#pragma once

#include <QString>

#include <cstddef>
#include <string>

namespace velastra {
class Shop;
}

namespace velastra::bench {

// The shops the benchmarks measure, made by velastra-seed's generator, with sales up to today.
struct ShopSize {
    std::size_t products = 10'000;
    int days = 0;
    int salesPerDay = 137;
};

// A catalogue only.
inline constexpr ShopSize kCatalogue{10'000, 0, 0};
// Three years of a busy pharmacy: about 150,000 sales and their movements.
inline constexpr ShopSize kThreeYears{10'000, 3 * 365, 137};

// The same pharmacy after `years` years.
constexpr ShopSize yearsOfSales(int years) {
    return {10'000, years * 365, 137};
}

// Seeds the shop, by running velastra-seed, unless an earlier run already did.
void ensureSeeded(const ShopSize& size);

// The shop the benchmarks of this run work on: the last one openSeededShop opened. Throws
// when none is open.
Shop& benchShop();
// Closes the bench shop, as the end of the run does.
void closeBenchShop();

// A copy of the seeded shop in this run's bench directory, opened as the bench shop. The shop is
// seeded once (by running velastra-seed) and kept under /tmp/velastra-bench-shops/ for later runs,
// since seeding three years takes a while; only the copy is written to. Returns the copy's
// directory.
std::string openSeededShop(const ShopSize& size);

// The seeded catalogue (kCatalogue), opened once per run, with `username` signed in.
void openCatalogueAs(const char* username);

// Marks the seeded user with this username as signed in.
void signInAs(const char* username);

// Bytes in the copy's box files.
std::uint64_t boxFilesSize(const std::string& directory);

}  // namespace velastra::bench
