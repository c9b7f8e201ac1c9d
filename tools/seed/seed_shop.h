#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace velastra::seed {

struct SeedOptions {
    std::size_t products = 10'000;
    // Days of trading, ending with `lastDay`.
    int days = 3 * 365;
    int salesPerDay = 137;
    std::uint64_t seed = 1;
    QDate lastDay = QDate::currentDate();
    // No sale after this moment: a shop seeded during the day has sold only until now.
    std::optional<QDateTime> until;
    // Replace the shop where the directory already holds box files.
    bool overwrite = false;
};

struct SeedSummary {
    std::size_t users = 0;
    std::size_t products = 0;
    std::size_t sales = 0;
    std::size_t movements = 0;
    std::size_t expenses = 0;
};

// The users the seed signs in as; every one has the password kSeedPassword.
inline constexpr const char* kSeedAdmin = "ana";
inline constexpr const char* kSeedPharmacist = "benedito";
inline constexpr const char* kSeedCashiers[] = {"celeste", "dercio"};
inline constexpr const char* kSeedPassword = "velastra";

// Fills `directory` with a pharmacy through the application's own repositories: its users,
// a catalogue of medicines with prices, boxes and expiry dates from a year before `lastDay`
// to ten years after it (some already expired), stock bought in, and every day's sales
// (by unit and by box, in every payment method) with their stock movements and a few
// expenses. The same options give the same shop; record ids keep the random parts the
// application draws for them. Refuses, with std::runtime_error, a directory that already
// holds box files unless told to overwrite, which deletes the boxes first. Opens the store in the
// directory and closes every box when done; `progress` hears each finished day.
SeedSummary seedShop(const QString& directory, const SeedOptions& options,
                     const std::function<void(int day, int days)>& progress = {});

}  // namespace velastra::seed
