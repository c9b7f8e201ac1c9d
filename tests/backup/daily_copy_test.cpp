/*
 * Runs the daily copy of a test shop under a clock the tests set, and checks when a copy is made,
 * which ones are kept and which one is offered for a restore. A copy is started with start() and
 * ends with the finished signal, which carries the failure's text or an empty string. It goes into
 * a folder named after the day, under the path folderOf gives, and older folders are then thinned
 * out. Since the end arrives through the event loop, a test has to wait for the signal before it
 * looks at the disk.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include "backup/backup_folder.h"
#include "backup/daily_copy.h"
#include "backup/manifest.h"
#include "backup/rotation.h"
#include "shop_boxes.h"
#include "store/box_store.h"

namespace velastra {
namespace {

using backup::DailyCopy;
using test::ShopBoxes;

// The failure the copy ended with; fails the test when it does not end.
QString runToEnd(DailyCopy& copy) {
    // The spy is connected before start() so that no signal can be missed. wait() counts signals
    // that arrive while it runs the event loop; it gives up after 60 seconds.
    QSignalSpy finished(&copy, &DailyCopy::finished);
    EXPECT_TRUE(copy.start());
    if (!finished.wait(60000)) {
        ADD_FAILURE() << "the daily copy did not end";
        return QStringLiteral("did not end");
    }
    return finished.takeFirst().at(0).toString();
}

// Lists every directory, so unfinished ones and those without a date in their name show up too.
// Names of the form year-month-day sort in order of time.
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
    // The copy has the 30 sales present at start(), while the live box has 30 + 5 = 35.
    EXPECT_EQ(manifest.counts.at(QStringLiteral("sales")), 30);
    EXPECT_EQ(shop.store().find("sales")->count(), 35u);
    EXPECT_EQ(DailyCopy::latestCopy(shop.directory(), *shop.store().fileSystem()), folder);

    // A second start on the same day refuses with false and leaves nothing running, so no finished
    // signal would follow it.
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
    // The clock is moved before the timer fires, because the copy takes its day from the clock
    // when it starts, not when the object was made.
    shop.setNow(QDateTime(QDate(2026, 12, 17), QTime(0, 0, 1)));
    QSignalSpy finished(&copy, &DailyCopy::finished);
    // Fires on the next pass of the event loop instead of after 14 hours. It also sets the
    // interval to 0, so the value checked at the end must have been worked out anew.
    midnight.start(0);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(finished.takeFirst().at(0).toString(), QString());
    EXPECT_EQ(dailyFolders(shop.directory()),
              QStringList({QStringLiteral("2026-12-16"), QStringLiteral("2026-12-17")}));
    const backup::Manifest manifest = backup::checkBackupFolder(
        DailyCopy::latestCopy(shop.directory(), *shop.store().fileSystem()),
        *store::FileSystem::native());
    // The 30 sales of the start and the 2 added before midnight.
    EXPECT_EQ(manifest.counts.at(QStringLiteral("sales")), 32);
    // And again at the midnight after.
    EXPECT_TRUE(midnight.isActive());
    // From 00:00:01 to the same second of the next day is exactly 24 hours, so the extra second is
    // not added again.
    EXPECT_EQ(midnight.interval(), (24 * 3600) * 1000);
}

TEST(DailyCopy, KeepsTheLastSevenDaysAndTheFirstCopyOfEachOfTheLastFourWeeks) {
    ShopBoxes shop;
    // Not a date, so the rotation has to leave it: it is still in the final list. The unfinished
    // folder planted next is expected to be gone.
    QDir().mkpath(DailyCopy::folderOf(shop.directory()) + QStringLiteral("/usb"));
    QDir().mkpath(DailyCopy::folderOf(shop.directory()) + QStringLiteral("/2026-10-31.partial"));
    DailyCopy copy(shop.store());
    // One copy for each of 46 days, so the rotation runs after every copy, as in daily use, and
    // not once over the whole pile.
    for (QDate day(2026, 11, 1); day <= QDate(2026, 12, 16); day = day.addDays(1)) {
        shop.setNow(QDateTime(day, QTime(8, 0)));
        ASSERT_EQ(runToEnd(copy), QString()) << day.toString().toStdString();
    }
    // The last seven days are 10 to 16 December. The last four weeks begin on the Mondays 23 and
    // 30 November and 7 and 14 December; the 14th is already among the seven, so three weekly
    // copies join them and ten remain.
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
    // Weeks are counted back by the calendar from today, whether or not they hold copies. In the
    // third case the seven newest run from 1 to 16 December; 24 November stays as the first of the
    // week of the 23rd and 25 November goes. 16 November goes too, since the empty week of 7
    // December takes up one of the four. In the last case 2026-13-01 is no date, as there is no
    // month 13.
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
        // Works on names and a date alone, so gaps of months can be tried without making any
        // copies.
        EXPECT_EQ(backup::dailyCopiesToRemove(c.folders, today), c.removed);
    }
}

TEST(DailyCopy, AFailureIsReportedAndLeavesNoCopy) {
    ShopBoxes shop;
    // A plain file where the backups folder belongs, so that creating a folder below it has to
    // fail.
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
    // indexOf gives -1 when the path is missing.
    EXPECT_GT(failure.indexOf(folder), 0) << failure.toStdString();
    // Requires some text after the path without fixing its wording, which depends on the system.
    EXPECT_GT(failure.size(), failure.indexOf(folder) + folder.size()) << failure.toStdString();
    EXPECT_EQ(DailyCopy::latestCopy(shop.directory(), *shop.store().fileSystem()), QString());
}

// The users box emptied, yesterday's good copy present: no copy is taken of a shop that nobody
// can sign in to, and the copy offered is the newest that holds users.
TEST(DailyCopy, AShopThatLostItsUsersIsNotCopiedAndTheCopyOfferedHoldsUsers) {
    ShopBoxes shop;
    DailyCopy copy(shop.store());
    shop.setNow(QDateTime(QDate(2026, 12, 15), QTime(8, 0)));
    ASSERT_EQ(runToEnd(copy), QString());
    const QString good = DailyCopy::folderOf(shop.directory()) + QStringLiteral("/2026-12-15");

    const auto users = shop.store().find("users");
    users->removeAll(users->keys());
    shop.setNow(QDateTime(QDate(2026, 12, 16), QTime(8, 0)));
    const QString failure = runToEnd(copy);
    EXPECT_TRUE(failure.contains(QStringLiteral("não há utilizadores"))) << failure.toStdString();
    // Neither a folder for the 16th nor an unfinished one may be left by the refused copy.
    EXPECT_EQ(dailyFolders(shop.directory()), QStringList{QStringLiteral("2026-12-15")});
    EXPECT_EQ(DailyCopy::latestCopy(shop.directory(), *shop.store().fileSystem()), good);

    // A newer copy without users, as an older program made, is passed over; and so is a newer
    // folder left without its manifest.
    const QString empty = DailyCopy::folderOf(shop.directory()) + QStringLiteral("/2026-12-16");
    QDir().mkpath(empty);
    // Starts from the good copy's manifest so that the one written below is well formed and
    // differs in its count of users.
    backup::Manifest noUsers = backup::readManifest(good, *store::FileSystem::native());
    noUsers.counts[QStringLiteral("users")] = 0;
    QFile manifest(empty + QStringLiteral("/manifest.json"));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(backup::manifestJson(noUsers));
    // Closing writes out what is still buffered, before latestCopy reads the folder.
    manifest.close();
    QDir().mkpath(DailyCopy::folderOf(shop.directory()) + QStringLiteral("/2026-12-17"));
    EXPECT_EQ(DailyCopy::latestCopy(shop.directory(), *shop.store().fileSystem()), good);
}

// The clock set back behind newer copies, and a folder of today's name left half-written: the
// copy of today is made, kept, and offered.
TEST(DailyCopy, TodaysCopyIsMadeAndKeptWhateverTheFolderHolds) {
    ShopBoxes shop;
    const QString backups = DailyCopy::folderOf(shop.directory());
    DailyCopy copy(shop.store());
    // Eight copies dated after the day the clock returns to. Sorted by date, the copy of 16
    // December would be the oldest of nine, outside the newest seven, and must still survive its
    // own rotation.
    for (QDate day(2027, 3, 1); day <= QDate(2027, 3, 8); day = day.addDays(1)) {
        shop.setNow(QDateTime(day, QTime(8, 0)));
        ASSERT_EQ(runToEnd(copy), QString());
    }
    // Back to the true date, where a copy was cut short under today's name.
    shop.setNow(QDateTime(QDate(2026, 12, 16), QTime(8, 0)));
    QDir().mkpath(backups + QStringLiteral("/2026-12-16"));
    QFile half(backups + QStringLiteral("/2026-12-16/sales.box"));
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.close();
    // The half-written folder must not count as today's copy: start() has to accept, and the check
    // below needs a whole sales.box in place of the empty one.
    EXPECT_EQ(runToEnd(copy), QString());
    EXPECT_TRUE(dailyFolders(shop.directory()).contains(QStringLiteral("2026-12-16")));
    EXPECT_NO_THROW(backup::checkBackupFolder(backups + QStringLiteral("/2026-12-16"),
                                              *store::FileSystem::native()));
    EXPECT_FALSE(copy.start()) << "made once";
}

// "backups" a link to a folder elsewhere that holds date-named folders: nothing is written or
// removed there.
TEST(DailyCopy, ABackupsFolderThatIsALinkIsNeitherWrittenNorCleared) {
    ShopBoxes shop;
    const QString elsewhere = shop.scratch(QStringLiteral("elsewhere"));
    QStringList planted;
    for (int day = 1; day <= 12; ++day) {
        // Padding to two digits, 01 to 12, makes the planted order the same as the sorted listing
        // it is compared with. Twelve is more than the seven kept, so a rotation that followed the
        // link would remove 01 to 05.
        planted << QStringLiteral("2026-11-%1").arg(day, 2, 10, QLatin1Char('0'));
        QDir().mkpath(elsewhere + QLatin1Char('/') + planted.constLast());
    }
    ASSERT_TRUE(QFile::link(elsewhere, DailyCopy::folderOf(shop.directory())));
    DailyCopy copy(shop.store());
    const QString failure = runToEnd(copy);
    EXPECT_TRUE(failure.contains(QStringLiteral("não é uma pasta dos dados")))
        << failure.toStdString();
    // An equal list shows both that no folder was added behind the link and that none was removed.
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Dirs | QDir::NoDotAndDotDot), planted);
    EXPECT_EQ(DailyCopy::latestCopy(shop.directory(), *shop.store().fileSystem()), QString());
}

}  // namespace
}  // namespace velastra
