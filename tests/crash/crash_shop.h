#pragma once

#include <array>

namespace velastra::crash {

// The shop that the sale loop keeps selling from. The stock is large enough that no run ever
// reaches the floor at 0, so every sale takes exactly its units off.
inline constexpr long long kInitialStock = 1'000'000'000;
inline constexpr long long kUnitsPerBox = 10;
inline constexpr double kPriceUnit = 12.5;
inline constexpr double kPriceBox = 115.0;
inline constexpr std::array<const char*, 3> kProductNames = {
    "Paracetamol 500mg", "Ibuprofeno 400mg", "Amoxicilina 500mg"};

// A product without stock whose record the compaction mode rewrites with a large note after
// every sale, so that the products box always has a big obsolete entry to compact away.
inline constexpr const char* kBallastName = "Lastro";
inline constexpr const char* kBallastField = "note";

// The loop's modes: sales only (compactions come from the store's own rule), or sales with a
// large rewrite and explicit compactions of the products and settings boxes after each sale.
inline constexpr const char* kModeSales = "sales";
inline constexpr const char* kModeCompact = "compact";

// Lines written to standard error, so that the killer can tell where the loop was.
inline constexpr const char* kOpenedMarker = "opened";
inline constexpr const char* kCompactingMarker = "compacting ";
inline constexpr const char* kCompactedMarker = "compacted ";

}  // namespace velastra::crash
