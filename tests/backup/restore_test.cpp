/*
 * Restores copies into a test shop and checks what ends up in the data directory, both after a
 * success and after a refusal. A restore checks the copy, moves the current boxes aside under
 * names that carry the restore's time, puts the copied files in place and then calls the function
 * it was given, which here reopens the shop. When the check fails, that function is not called and
 * the open boxes stay as they were. The last tests plant links and FIFOs, which must be neither
 * followed nor waited for.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "backup/backup_error.h"
#include "backup/backup_folder.h"
#include "backup/restore.h"
#include "common/box_names.h"
#include "shop_boxes.h"
#include "store/box_store.h"

namespace velastra {
namespace {

using test::ShopBoxes;

// A copy of the boxes; without `leftOut`, as a copy made before that box existed.
QString writeCopy(const ShopBoxes& shop, std::string_view leftOut = {}) {
    std::vector<backup::BoxSnapshot> snapshots;
    for (const char* name : boxes::kStartupOrder) {
        // Compares text, not pointers, because leftOut is a string_view. The empty default matches
        // no box name, so nothing is left out.
        if (name != leftOut) {
            snapshots.push_back(backup::snapshotBox(shop.store(), name));
        }
    }
    const QString folder = shop.scratch(QStringLiteral("usb")) + QStringLiteral("/copia");
    backup::writeBackupFolder(snapshots, folder, QDateTime(QDate(2026, 12, 16), QTime(9, 0)),
                              *store::FileSystem::native());
    return folder;
}

QStringList keptAside(const QString& directory) {
    QStringList names = QDir(directory).entryList({QStringLiteral("*.before-restore-*")});
    names.sort();
    return names;
}

TEST(Restore, PutsTheCopyInPlaceAndKeepsTheCurrentBoxesAside) {
    ShopBoxes shop;
    const QString folder = writeCopy(shop);
    // Taken before the sales below are added, so it is what the restore has to bring back.
    const auto salesAtCopy = shop.contents(boxes::kSales);
    shop.addSales(4);
    shop.store().find(boxes::kUsers)->remove("u_1");

    shop.setNow(QDateTime(QDate(2026, 12, 16), QTime(12, 0)));
    // The time passed here becomes the stamp in the names of the boxes kept aside,
    // 20261216T120000. The checks after the call read through the boxes that the callback
    // reopened.
    backup::restoreBackup(folder, shop.store(), QDateTime(QDate(2026, 12, 16), QTime(12, 0)),
                          [&shop] { shop.reopen(); });

    EXPECT_EQ(shop.contents(boxes::kSales), salesAtCopy);
    EXPECT_EQ(shop.store().find(boxes::kUsers)->count(), 2u);
    // The sequence lives in kv, apart from the sales, and has to come back in step with the copy's
    // 30 sales.
    EXPECT_EQ(shop.store().find(boxes::kKv)->read("sale_seq")->whole(), 30);
    // Every box is expected to be kept aside, including those that did not change since the copy.
    QStringList expected;
    for (const char* name : boxes::kStartupOrder) {
        expected.append(QLatin1String(name) +
                        QStringLiteral(".box.before-restore-20261216T120000"));
    }
    expected.sort();
    EXPECT_EQ(keptAside(shop.directory()), expected);

    // What was kept aside is the data as it was before the restore.
    shop.store().closeAll();
    // QFile::rename does not replace an existing file, so the restored box has to go first. The
    // store is closed before its files are swapped.
    QFile::remove(shop.directory() + QStringLiteral("/sales.box"));
    QFile::rename(shop.directory() + QStringLiteral("/sales.box.before-restore-20261216T120000"),
                  shop.directory() + QStringLiteral("/sales.box"));
    shop.reopen();
    // 30 sales from the copy's time and the 4 added after it, which the restored box lacked.
    EXPECT_EQ(shop.store().find(boxes::kSales)->count(), 34u);
}

// Copies made before the drawer's openings and closings were kept restore them empty, as
// they were then; a copy without any other box is refused.
TEST(Restore, ACopyMadeBeforeABoxExistedRestoresItEmpty) {
    ShopBoxes shop;
    const QString older = writeCopy(shop, boxes::kCashSessions);
    // The box starts out empty, so without this entry the check for emptiness below would pass
    // even if the restore left the box alone.
    shop.store()
        .find(boxes::kCashSessions)
        ->write("cx_1", store::Value(store::Map{{"id", "cx_1"}}));
    shop.addSales(2);

    backup::restoreBackup(older, shop.store(), QDateTime(QDate(2026, 12, 16), QTime(12, 0)),
                          [&shop] { shop.reopen(); });
    EXPECT_TRUE(shop.store().find(boxes::kCashSessions)->isEmpty());
    // Not 32: the two sales added after the copy are gone, so the missing box did not keep the
    // others from being restored.
    EXPECT_EQ(shop.store().find(boxes::kSales)->count(), 30u);

    ShopBoxes other;
    const QString withoutExpenses = writeCopy(other, boxes::kExpenses);
    try {
        backup::restoreBackup(withoutExpenses, other.store(), QDateTime::currentDateTime(),
                              [&other] { other.reopen(); });
        // Reached when nothing was thrown; without it, a restore that wrongly succeeded would pass
        // unnoticed.
        ADD_FAILURE() << "a copy without its expenses was restored";
    } catch (const backup::BackupError& error) {
        EXPECT_STREQ(error.what(), "O manifesto não inclui expenses.box.");
    }
}

TEST(Restore, ACopyThatFailsItsCheckChangesNothing) {
    ShopBoxes shop;
    const QString folder = writeCopy(shop);
    QFile manifest(folder + QStringLiteral("/manifest.json"));
    ASSERT_TRUE(manifest.open(QIODevice::ReadWrite));
    QByteArray json = manifest.readAll();
    // The box files stay untouched and still match their hashes, so the count is the one thing
    // that disagrees: 30 entries against 31. Were the text not found, the copy would stay valid
    // and the test would fail below.
    json.replace("\"sales\": 30", "\"sales\": 31");
    // Reading left the position at the end of the file. Cutting it to 0 moves the position back as
    // well, so the write starts at the beginning.
    manifest.resize(0);
    manifest.write(json);
    manifest.close();
    shop.addSales(2);
    const auto before = shop.contents(boxes::kSales);

    bool reopened = false;
    try {
        backup::restoreBackup(folder, shop.store(), QDateTime::currentDateTime(),
                              [&] { reopened = true; });
        ADD_FAILURE() << "the copy was restored";
    } catch (const backup::BackupError& error) {
        EXPECT_STREQ(error.what(), "sales.box tem 30 registos; o manifesto diz 31.");
    }
    // The refusal must come before the boxes are closed; the contents below are read without any
    // reopening.
    EXPECT_FALSE(reopened);
    EXPECT_EQ(shop.contents(boxes::kSales), before);
    EXPECT_TRUE(keptAside(shop.directory()).isEmpty());
    // Nor may files prepared for the swap be left lying in the data directory.
    EXPECT_TRUE(QDir(shop.directory()).entryList({QStringLiteral("*.restoring")}).isEmpty());
}

// A link planted under the name of a restore's file is removed, never written through; a link
// inside the copy, whose manifest matches the file it leads to, is refused.
TEST(Restore, LinksAreNeverFollowed) {
    ShopBoxes shop;
    const QString folder = writeCopy(shop);
    const QString victim = shop.scratch(QStringLiteral("outside")) + QStringLiteral("/notes.txt");
    QFile notes(victim);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("do not touch");
    notes.close();
    // The name under which a restore prepares the new kv.box before it takes the place of the old
    // one.
    const QString planted = shop.directory() + QStringLiteral("/kv.box.restoring");
    ASSERT_TRUE(QFile::link(victim, planted));

    backup::restoreBackup(folder, shop.store(), QDateTime(QDate(2026, 12, 16), QTime(12, 0)),
                          [&shop] { shop.reopen(); });
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), QByteArray("do not touch"));
    notes.close();
    // Had the planted link been renamed into place instead of removed, kv.box would now be a link
    // to the file outside.
    EXPECT_FALSE(QFileInfo(shop.directory() + QStringLiteral("/kv.box")).isSymLink());
    EXPECT_EQ(shop.store().find(boxes::kKv)->read("sale_seq")->whole(), 30);

    // The copy's kv.box swapped for a link to a file with the same bytes.
    const QString moved = shop.scratch(QStringLiteral("elsewhere")) + QStringLiteral("/kv.box");
    ASSERT_TRUE(QFile::rename(folder + QStringLiteral("/kv.box"), moved));
    ASSERT_TRUE(QFile::link(moved, folder + QStringLiteral("/kv.box")));
    try {
        backup::checkBackupFolder(folder, *store::FileSystem::native());
        ADD_FAILURE() << "a copy holding a link was accepted";
    } catch (const backup::BackupError& error) {
        EXPECT_NE(std::string(error.what()).find("link"), std::string::npos) << error.what();
    }
}

// A FIFO in a copy, as its manifest or as a box, would make the check wait for ever with the
// window frozen: it is refused at once.
TEST(Restore, AFifoInACopyIsRefusedWithoutWaiting) {
    ShopBoxes shop;
    const QString folder = writeCopy(shop);
    for (const char* name : {"sales.box", "manifest.json"}) {
        SCOPED_TRACE(name);
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        // The real file is set aside and put back at the end of the round, so the second round
        // starts from a whole copy with one FIFO in it.
        ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".kept")));
        // Opening a FIFO for reading normally blocks until something opens it for writing, and
        // nothing here does. encodeName turns the path into the bytes the system call expects.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        try {
            backup::checkBackupFolder(folder, *store::FileSystem::native());
            ADD_FAILURE() << "a copy holding a FIFO was accepted";
        } catch (const backup::BackupError& error) {
            EXPECT_NE(std::string(error.what()).find("not a regular file"), std::string::npos)
                << error.what();
        }
        // Removes the FIFO first, as the rename below would fail on a name already taken.
        QFile::remove(path);
        ASSERT_TRUE(QFile::rename(path + QStringLiteral(".kept"), path));
    }
}

}  // namespace
}  // namespace velastra
