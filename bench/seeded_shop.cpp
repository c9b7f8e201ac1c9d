#include "seeded_shop.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDate>
#include <QProcess>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "accounts/auth.h"
#include "bench_dir.h"
#include "common/box_names.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "seed_shop.h"  // the seeded users
#include "shell/startup.h"
#include "store/box_store.h"

namespace velastra::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kShopsDir = "/tmp/velastra-bench-shops";
// Written last, so that a seed cut short is made again.
constexpr const char* kDoneMarker = "seeded";
// Changed whenever the seeder writes other records, so that older shops are not measured:
// "lots" since deliveries come in lots with suppliers and costs.
constexpr const char* kSeedGeneration = "lots";

// The copy's bytes on the device before anything is measured: otherwise the first sync of a
// benchmark (the first sale's) would write back hundreds of megabytes of copying.
void syncFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        throw std::runtime_error("Cannot sync " + path.string());
    }
    ::close(fd);
}

fs::path seededShop(const ShopSize& size) {
    const QDate today = QDate::currentDate();
    const fs::path dir =
        fs::path(kShopsDir) /
        (std::to_string(size.products) + "-" + std::to_string(size.days) + "-" +
         std::to_string(size.salesPerDay) + "-" + today.toString(Qt::ISODate).toStdString() +
         "-" + kSeedGeneration);
    if (fs::exists(dir / kDoneMarker)) {
        return dir;
    }
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::fprintf(stderr, "seeding %s (once)...\n", dir.c_str());
    // In a process of its own, so that what seeding allocates is never counted as held here.
    QProcess seeder;
    seeder.setProcessChannelMode(QProcess::ForwardedChannels);
    seeder.start(
        QStringLiteral(VELASTRA_SEED_BINARY),
        {QString::fromStdString(dir.string()), QStringLiteral("--products"),
         QString::number(size.products), QStringLiteral("--days"), QString::number(size.days),
         QStringLiteral("--sales-per-day"), QString::number(size.salesPerDay),
         QStringLiteral("--last-day"), today.toString(Qt::ISODate)});
    if (!seeder.waitForFinished(-1) || seeder.exitStatus() != QProcess::NormalExit ||
        seeder.exitCode() != 0) {
        throw std::runtime_error("velastra-seed failed for " + dir.string());
    }
    std::FILE* marker = std::fopen((dir / kDoneMarker).c_str(), "w");
    if (marker == nullptr) {
        throw std::runtime_error("Cannot write " + (dir / kDoneMarker).string());
    }
    std::fclose(marker);
    return dir;
}

// The one shop a benchmark run works on.
std::unique_ptr<Shop>& openShop() {
    static std::unique_ptr<Shop> shop;
    return shop;
}

}  // namespace

void ensureSeeded(const ShopSize& size) {
    seededShop(size);
}

std::string openSeededShop(const ShopSize& size) {
    const fs::path source = seededShop(size);
    const std::string copy = benchDir("shop-" + std::to_string(size.days));
    for (const char* name : boxes::kStartupOrder) {
        const fs::path file = source / (std::string(name) + ".box");
        if (fs::exists(file)) {
            const fs::path copied = fs::path(copy) / file.filename();
            fs::copy_file(file, copied, fs::copy_options::overwrite_existing);
            syncFile(copied);
        }
    }
    std::unique_ptr<Shop>& shop = openShop();
    shop.reset();
    // As the program opens it.
    shop = std::make_unique<Shop>(QString::fromStdString(copy));
    openStore(*shop);
    gatherFactsInBackground(*shop);
    return copy;
}

Shop& benchShop() {
    if (!openShop()) {
        throw std::runtime_error("No seeded shop is open.");
    }
    return *openShop();
}

void closeBenchShop() {
    openShop().reset();
}

void openCatalogueAs(const char* username) {
    static bool open = false;
    if (!open) {
        openSeededShop(kCatalogue);
        open = true;
    }
    signInAs(username);
}

void signInAs(const char* username) {
    const auto user = Auth::validateLogin(benchShop(), QString::fromLatin1(username),
                                          QString::fromLatin1(seed::kSeedPassword));
    if (!user) {
        throw std::runtime_error(std::string("No seeded user ") + username);
    }
    Auth::setCurrentUser(benchShop(), fieldText(*user, "id"));
}

std::uint64_t boxFilesSize(const std::string& directory) {
    std::uint64_t total = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (entry.path().extension() == ".box") {
            total += entry.file_size();
        }
    }
    return total;
}

}  // namespace velastra::bench
