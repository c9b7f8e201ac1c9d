#pragma once

#include <cstdint>

namespace velastra::seed {

// A small generator whose sequence is fixed by its seed on every platform (the standard
// distributions are not), so that one seed always gives the same shop.
class SeedRandom {
public:
    explicit SeedRandom(std::uint64_t seed) : _state(seed) {}

    std::uint64_t next() {
        std::uint64_t x = (_state += 0x9E3779B97F4A7C15ull);
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    }
    // A whole number from 0 to n - 1; n must be above 0.
    std::int64_t below(std::int64_t n) {
        return static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(n));
    }
    // A whole number from `low` to `high`, both included.
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return low + below(high - low + 1);
    }
    // True about `percent` times in a hundred.
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t _state;
};

}  // namespace velastra::seed
