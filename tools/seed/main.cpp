// velastra-seed: fills an empty data directory with a pharmacy to try the program on, to
// measure it and to take pictures of it.
#include <QCoreApplication>
#include <QDate>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "seed_shop.h"

namespace {

// Turns the command line into SeedOptions, has seedShop fill the directory and prints what was
// made and how to sign in. Options and the directory may come in any order. The exit status is 2
// for a command line that does not parse, 1 when seeding throws and 0 on success.
constexpr const char* kUsage =
    "usage: velastra-seed DIRECTORY [--products N] [--days N] [--sales-per-day N]\n"
    "                     [--seed N] [--last-day YYYY-MM-DD] [--overwrite]\n"
    "Fills DIRECTORY with users, products, days of sales with their stock movements and\n"
    "expenses. Defaults: 10000 products, 1095 days ending now, 137 sales a day, seed 1.\n"
    "With --last-day the last day is sold in full.\n";

// Accepts plain decimal digits only: a sign, a space or an empty text gives false and leaves `out`
// as it was.
bool readCount(const std::string& text, unsigned long long& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    out = std::stoull(text);
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    using velastra::seed::SeedOptions;
    SeedOptions options;
    bool lastDayGiven = false;
    QString directory;
    for (int i = 1; i < argc; ++i) {
        // A copy of the option's name, so it still holds that name after `++i` has moved on to the
        // value. A count that does not parse therefore falls through to the usage text, as `arg`
        // begins with "--" and cannot pass for the directory.
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        unsigned long long count = 0;
        if (arg == "--overwrite") {
            options.overwrite = true;
        } else if (arg == "--last-day" && hasValue) {
            options.lastDay = QDate::fromString(QString::fromLocal8Bit(argv[++i]), Qt::ISODate);
            lastDayGiven = true;
            if (!options.lastDay.isValid()) {
                std::cerr << kUsage;
                return 2;
            }
        } else if ((arg == "--products" || arg == "--days" || arg == "--sales-per-day" ||
                    arg == "--seed") &&
                   hasValue && readCount(argv[++i], count)) {
            if (arg == "--products") {
                options.products = count;
            } else if (arg == "--days") {
                // The cap also keeps `day * 100` in the progress callback within an int: 100000
                // days give 10000000 at most.
                options.days = static_cast<int>(std::min(count, 100'000ull));
            } else if (arg == "--sales-per-day") {
                options.salesPerDay = static_cast<int>(std::min(count, 100'000ull));
            } else {
                options.seed = count;
            }
        } else if (directory.isEmpty() && !arg.starts_with("--")) {
            directory = QString::fromLocal8Bit(argv[i]);
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (directory.isEmpty()) {
        std::cerr << kUsage;
        return 2;
    }
    // Decided after the loop, so the place of --last-day does not matter. Without it, sales later
    // than this moment are not made.
    if (!lastDayGiven) {
        options.until = QDateTime::currentDateTime();
    }
    try {
        int lastPercent = -1;
        const auto summary =
            velastra::seed::seedShop(directory, options, [&lastPercent](int day, int days) {
                const int percent = day * 100 / days;
                // Reports only when the tens digit moves on. With 1095 days, day 109 is 9% and
                // prints nothing, day 110 is 10% and prints. The starting -1 divides to 0, so the
                // days below 10% stay silent.
                if (percent / 10 != lastPercent / 10) {
                    std::cerr << "velastra-seed: " << percent << "%\n";
                }
                lastPercent = percent;
            });
        std::cout << "users " << summary.users << ", products " << summary.products << ", sales "
                  << summary.sales << ", stock movements " << summary.movements << ", expenses "
                  << summary.expenses << "\n"
                  << "sign in as " << velastra::seed::kSeedAdmin << " (administrator), "
                  << velastra::seed::kSeedPharmacist << " (pharmacist) or "
                  << velastra::seed::kSeedCashiers[0] << " (cashier), password "
                  << velastra::seed::kSeedPassword << "\n";
    } catch (const std::exception& error) {
        std::cerr << "velastra-seed: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
