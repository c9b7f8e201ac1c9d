// Kills a till that sells without pause, over and over on one data directory, and checks
// after every kill that the store opens again with everything that was reported complete.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "common/shop.h"
#include "crash_shop.h"
#include "killed_run.h"
#include "run_check.h"
#include "shell/startup.h"
#include "store/box_store.h"
#include "store_state.h"

namespace velastra::crash {
namespace {

using store::BoxStore;

constexpr unsigned kSeed = 20240611;
// The store's console line after a cut names the file that keeps the cut bytes.
constexpr const char* kKeptPrefix = "The cut bytes were kept in ";
constexpr int kRuns = 100;

// What the kills did, over all runs.
struct Tally {
    int runs = 0;
    int compactModeRuns = 0;
    int killedBeforeOpen = 0;
    int reportedSales = 0;
    int compactionsDone = 0;  // explicit compactions that finished, in compact mode
    int runsCut = 0;
    std::map<std::string, int> cutsByBox;
    int compactionFileLeft = 0;  // kills that left a .boxc beside a box file
    int explicitCompactionHit = 0;
    int unreportedSales = 0;       // stored, killed before reported, completed at start-up
    int unreportedIncomplete = 0;  // of those, left with a product not reduced or not logged
    int receiptsUsedUp = 0;
};

KillPlan drawPlan(std::mt19937& rng) {
    const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
    if (roll < 15) {
        // While the process starts and opens the boxes.
        return {KillPlan::Kind::AfterMs, 0, std::uniform_int_distribution<int>(0, 25)(rng)};
    }
    if (roll < 60) {
        return {KillPlan::Kind::AfterMs, 0, std::uniform_int_distribution<int>(25, 300)(rng)};
    }
    return {KillPlan::Kind::AfterSales, std::uniform_int_distribution<int>(1, 4)(rng),
            std::uniform_int_distribution<int>(0, 40)(rng)};
}

std::vector<std::string> lines(const QByteArray& text) {
    std::vector<std::string> all;
    std::istringstream in(text.toStdString());
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The loop writes only its markers to standard error; anything else (a store complaint, a
// failed compaction) is a finding. Returns whether an explicit compaction was under way.
bool readMarkers(const QByteArray& errors, Tally& tally, std::vector<std::string>& problems) {
    bool compacting = false;
    for (const std::string& line : lines(errors)) {
        if (startsWith(line, kCompactingMarker)) {
            compacting = true;
        } else if (startsWith(line, kCompactedMarker)) {
            compacting = false;
            ++tally.compactionsDone;
        } else if (line != kOpenedMarker) {
            problems.push_back("sale loop said: " + line);
        }
    }
    return compacting;
}

QStringList filesMatching(const QString& directory, const QString& pattern) {
    return QDir(directory).entryList({pattern}, QDir::Files);
}

std::string joined(const std::vector<std::string>& problems) {
    std::string text;
    for (const std::string& problem : problems) {
        text += "\n  " + problem;
    }
    return text;
}

void count(const RunFindings& findings, Tally& tally) {
    if (findings.unreportedSale) {
        ++tally.unreportedSales;
        if (findings.unreportedReduced != findings.unreportedProducts ||
            findings.unreportedLogged != findings.unreportedProducts) {
            ++tally.unreportedIncomplete;
        }
    }
    if (findings.receiptUsedUp) {
        ++tally.receiptsUsedUp;
    }
}

void printTally(const Tally& t) {
    std::cout << "crash runs: " << t.runs << " (" << t.compactModeRuns << " in compact mode), "
              << "seed " << kSeed << "\n"
              << "  killed before the store was open: " << t.killedBeforeOpen << "\n"
              << "  sales reported complete: " << t.reportedSales
              << "; explicit compactions finished: " << t.compactionsDone << "\n"
              << "  kills inside a compaction: " << t.compactionFileLeft << " left a .boxc file; "
              << t.explicitCompactionHit << " inside an explicit compact() call\n"
              << "  runs that needed a damaged-tail cut: " << t.runsCut << " (boxes cut:";
    for (const auto& [box, cuts] : t.cutsByBox) {
        std::cout << ' ' << box << " " << cuts;
    }
    std::cout << ")\n"
              << "  sale stored but not reported, completed at start-up: " << t.unreportedSales
              << "\n"
              << "  receipt numbers used up without a sale: " << t.receiptsUsedUp << std::endl;
}

TEST(CrashTest, EveryReportedSaleSurvivesKillsDuringSalesAndCompactions) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString directory = temp.path();
    std::mt19937 rng(kSeed);
    Tally tally;
    StoreState before;

    for (int run = 0; run < kRuns; ++run) {
        const bool compactMode = run % 2 == 1;
        const KillPlan plan = drawPlan(rng);
        const KilledRun killed =
            runAndKill(QStringLiteral(CRASH_SALE_LOOP), directory,
                       QString::fromLatin1(compactMode ? kModeCompact : kModeSales), plan);
        ++tally.runs;
        tally.compactModeRuns += compactMode ? 1 : 0;
        ASSERT_TRUE(killed.failure.isEmpty())
            << "run " << run << ": " << killed.failure.toStdString() << "\n"
            << killed.errors.toStdString();

        std::vector<std::string> problems;
        const std::vector<ReportedSale> reported = reportedSales(killed.output, problems);
        tally.reportedSales += static_cast<int>(reported.size());
        tally.killedBeforeOpen += killed.errors.contains(kOpenedMarker) ? 0 : 1;
        tally.explicitCompactionHit += readMarkers(killed.errors, tally, problems) ? 1 : 0;
        tally.compactionFileLeft += static_cast<int>(!filesMatching(directory, "*.boxc").isEmpty());

        std::vector<std::string> console;
        Shop shop(directory);
        shop.store().setConsole([&console](const std::string& line) { console.push_back(line); });
        try {
            openStore(shop);
        } catch (const std::exception& error) {
            FAIL() << "run " << run << ": the store does not open after the kill: " << error.what();
        }

        int cuts = 0;
        for (const std::string& line : console) {
            if (line == "Recovering corrupted box.") {
                ++cuts;
            } else if (startsWith(line, kKeptPrefix)) {
                const QString kept = QString::fromStdString(line.substr(std::strlen(kKeptPrefix)));
                ++tally.cutsByBox
                      [QFileInfo(kept).fileName().section(QLatin1Char('.'), 0, 0).toStdString()];
            } else {
                problems.push_back("store said: " + line);
            }
        }
        tally.runsCut += cuts > 0 ? 1 : 0;
        if (!filesMatching(directory, "*.unreadable-*").isEmpty()) {
            problems.push_back("a box file was moved aside as unreadable");
        }

        const StoreState after = readStore(shop);
        shop.store().closeAll();
        const RunFindings findings = checkRun(before, after, reported);
        problems.insert(problems.end(), findings.problems.begin(), findings.problems.end());
        count(findings, tally);
        EXPECT_TRUE(problems.empty())
            << "run " << run << (compactMode ? " (compact)" : " (sales)") << ", " << reported.size()
            << " sales reported:" << joined(problems);
        before = after;
    }

    printTally(tally);
    // The loop must have sold, compacted and been killed inside a compaction at least once, or
    // the kills proved nothing. About one compact-mode kill in five lands inside compact().
    EXPECT_GT(tally.reportedSales, 0);
    EXPECT_GT(tally.compactionsDone, 0);
    EXPECT_GT(tally.explicitCompactionHit, 0);
    EXPECT_FALSE(before.sales.empty());
    // Every stored sale has exactly its stock changes once start-up has run.
    EXPECT_EQ(tally.unreportedIncomplete, 0);
}

}  // namespace
}  // namespace velastra::crash

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
