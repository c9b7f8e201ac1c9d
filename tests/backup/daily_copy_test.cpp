#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include "backup/backup_folder.h"
#include "backup/daily_copy.h"
#include "backup/rotation.h"
#include "shop_boxes.h"
#include "store/box_store.h"

namespace velastra {
namespace {

using backup::DailyCopy;
using test::ShopBoxes;

// The failure the copy ended with; fails the test when it does not end.
QString runToEnd(DailyCopy& copy) {
    QSignalSpy finished(&copy, &DailyCopy::finished);
    EXPECT_TRUE(copy.start());
    if (!finished.wait(60000)) {
        ADD_FAILURE() << "the daily copy did not end";
        return QStringLiteral("did not end");
    }
    return finished.takeFirst().at(0).toString();
}

QStringList dailyFolders(const QString& directory) {
    QStringList names =
        QDir(DailyCopy::folderOf(directory)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

TEST(DailyCopy, HoldsTheBoxesAsTheyWereWhenItStartedAndIsMadeOncePerDay) {
    ShopBoxes shop;
    DailyCopy copy(shop.store());
    QSignalSpy finished(&copy, &DailyCopy::finished);
    ASSERT_TRUE(copy.start());
    // The till goes on while the copy is made: these sales belong to tomorrow's copy.
    shop.addSales(5);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(finished.takeFirst().at(0).toString(), QString());

    const QString folder = DailyCopy::folderOf(shop.directory()) + QStringLiteral("/2026-12-16");
    const backup::Manifest manifest =
        backup::checkBackupFolder(folder, *store::FileSystem::native());
    EXPECT_EQ(manifest.counts.at(QStringLiteral("sales")), 30);
    EXPECT_EQ(shop.store().find("sales")->count(), 35u);
    EXPECT_EQ(DailyCopy::latestCopy(shop.directory(), *shop.store().fileSystem()), folder);

    EXPECT_FALSE(copy.start());
    EXPECT_FALSE(copy.isRunning());
}

TEST(DailyCopy, AProgramLeftOpenMakesTheNewDaysCopyAtMidnight) {
    ShopBoxes shop;
    DailyCopy copy(shop.store());
    ASSERT_EQ(runToEnd(copy), QString());
    copy.repeatAtMidnight();
    QTimer& midnight = copy.midnightTimer();
    ASSERT_TRUE(midnight.isActive());
    // From 10:00 to a second past midnight.
    EXPECT_EQ(midnight.interval(), (14 * 3600 + 1) * 1000);

    shop.addSales(2);
    shop.setNow(QDateTime(QDate(2026, 12, 17), QTime(0, 0, 1)));
    QSignalSpy finished(&copy, &DailyCopy::finished);
    midnight.start(0);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(finished.takeFirst().at(0).toString(), QString());
    EXPECT_EQ(dailyFolders(shop.directory()),
              QStringList({QStringLiteral("2026-12-16"), QStringLiteral("2026-12-17")}));
    const backup::Manifest manifest = backup::checkBackupFolder(
        DailyCopy::latestCopy(shop.directory(), *shop.store().fileSystem()),
        *store::FileSystem::native());
    EXPECT_EQ(manifest.counts.at(QStringLiteral("sales")), 32);
    // And again at the midnight after.
    EXPECT_TRUE(midnight.isActive());
    EXPECT_EQ(midnight.interval(), (24 * 3600) * 1000);
}

TEST(DailyCopy, KeepsTheLastSevenDaysAndTheFirstCopyOfEachOfTheLastFourWeeks) {
    ShopBoxes shop;
    QDir().mkpath(DailyCopy::folderOf(shop.directory()) + QStringLiteral("/usb"));
    QDir().mkpath(DailyCopy::folderOf(shop.directory()) + QStringLiteral("/2026-10-31.partial"));
    DailyCopy copy(shop.store());
    for (QDate day(2026, 11, 1); day <= QDate(2026, 12, 16); day = day.addDays(1)) {
        shop.setNow(QDateTime(day, QTime(8, 0)));
        ASSERT_EQ(runToEnd(copy), QString()) << day.toString().toStdString();
    }
    EXPECT_EQ(
        dailyFolders(shop.directory()),
        (QStringList{"2026-11-23", "2026-11-30", "2026-12-07", "2026-12-10", "2026-12-11",
                     "2026-12-12", "2026-12-13", "2026-12-14", "2026-12-15", "2026-12-16", "usb"}));
}

TEST(DailyCopy, RotationOfDaysWithGaps) {
    struct Case {
        const char* name;
        QStringList folders;
        QStringList removed;
    };
    const QDate today(2026, 12, 16);
    const std::vector<Case> cases{
        {"fewer than seven copies", {"2026-12-01", "2026-12-03", "2026-12-16"}, {}},
        {"a shop closed for two months keeps its last seven",
         {"2026-10-01", "2026-10-02", "2026-10-03", "2026-10-04", "2026-10-05", "2026-10-06",
          "2026-10-07", "2026-10-08", "2026-10-09"},
         {"2026-10-01", "2026-10-02"}},
        {"one copy a week is kept even when the daily ones are older",
         {"2026-11-16", "2026-11-24", "2026-11-25", "2026-12-01", "2026-12-02", "2026-12-03",
          "2026-12-04", "2026-12-05", "2026-12-06", "2026-12-16"},
         {"2026-11-16", "2026-11-25"}},
        {"other names are left alone", {"velastra-backup-2026-01-01-1000", "2026-13-01"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(backup::dailyCopiesToRemove(c.folders, today), c.removed);
    }
}

TEST(DailyCopy, AFailureIsReportedAndLeavesNoCopy) {
    ShopBoxes shop;
    QFile blocker(DailyCopy::folderOf(shop.directory()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DailyCopy copy(shop.store());
    const QString failure = runToEnd(copy);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Não foi possível escrever")))
        << failure.toStdString();
    // The system's reason follows the folder's name.
    const QString folder =
        backup::shownPath(DailyCopy::folderOf(shop.directory()) + QStringLiteral("/2026-12-16: "));
    EXPECT_GT(failure.indexOf(folder), 0) << failure.toStdString();
    EXPECT_GT(failure.size(), failure.indexOf(folder) + folder.size()) << failure.toStdString();
    EXPECT_EQ(DailyCopy::latestCopy(shop.directory(), *shop.store().fileSystem()), QString());
}

}  // namespace
}  // namespace velastra
