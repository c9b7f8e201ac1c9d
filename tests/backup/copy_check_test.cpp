/*
 * Writes backup folders from the open boxes of a test shop and checks both what they hold and when
 * they are refused. Data goes from the store to snapshots, from the snapshots to a folder with a
 * manifest, and back through checkBackupFolder, which throws BackupError when folder and manifest
 * disagree. The tests compare the result with the still open store, damage good copies on purpose,
 * and cover a box file that changes between its snapshot and its copy. A snapshot therefore has to
 * be copied before its box is compacted.
 */
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include "backup/backup_error.h"
#include "backup/backup_folder.h"
#include "backup/box_contents.h"
#include "common/box_names.h"
#include "shop_boxes.h"
#include "store/box_store.h"

namespace velastra {
namespace {

using backup::BackupError;
using test::ShopBoxes;

std::vector<backup::BoxSnapshot> snapshotAll(const store::BoxStore& store) {
    std::vector<backup::BoxSnapshot> all;
    for (const char* name : boxes::kStartupOrder) {
        all.push_back(backup::snapshotBox(store, name));
    }
    return all;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // Not ASSERT_TRUE, which returns without a value and so cannot be used in a function that
    // returns one. After a failed open the caller goes on with empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed assertion leaves this function alone; the test that called it runs on, already
    // marked as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// An empty result means the folder passed. Exceptions other than BackupError are let through, so
// they fail the test instead of being taken for a refusal.
std::string checkFailure(const QString& folder) {
    try {
        backup::checkBackupFolder(folder, *store::FileSystem::native());
    } catch (const BackupError& error) {
        return error.what();
    }
    return {};
}

TEST(CopyCheck, AWrittenCopyHoldsTheLiveValuesAndCountsOfTheOpenBoxes) {
    ShopBoxes shop;
    const QString folder = shop.scratch(QStringLiteral("usb")) + QStringLiteral("/copia");
    const QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(18, 30));
    const backup::Manifest written = backup::writeBackupFolder(snapshotAll(shop.store()), folder,
                                                               now, *store::FileSystem::native());

    const backup::Manifest read = backup::checkBackupFolder(folder, *store::FileSystem::native());
    EXPECT_EQ(read.created, now);
    EXPECT_EQ(read.version, written.version);
    EXPECT_FALSE(read.version.isEmpty());
    // The maps must match key for key: the empty cash_sessions has to be listed with 0, and kv,
    // though its box is copied too, must not appear.
    const std::map<QString, qint64> counts{{"users", 2},    {"products", 5},
                                           {"sales", 30},   {"movements", 10},
                                           {"expenses", 3}, {"cash_sessions", 0}};
    EXPECT_EQ(read.counts, counts);
    ASSERT_EQ(read.files.size(), boxes::kStartupOrder.size());
    for (const char* name : boxes::kStartupOrder) {
        SCOPED_TRACE(name);
        const QString fileName = QLatin1String(name) + QStringLiteral(".box");
        const QByteArray bytes = readFile(folder + QLatin1Char('/') + fileName);
        // Parses the copied file's raw bytes, so the comparison does not depend on what the
        // manifest claims about them.
        const auto live = backup::readLiveEntries(
            store::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                            static_cast<std::size_t>(bytes.size())),
            fileName);
        const auto open = shop.contents(name);
        // The loop below looks from the copy to the open box, so an entry the copy lacks shows up
        // here and not there.
        ASSERT_EQ(live.size(), open.size());
        for (const auto& [key, value] : live) {
            EXPECT_EQ(store::decodeValue(value), open.at(key.text())) << key.text();
        }
    }
    // No folder with the working suffix may be left beside the finished copy.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral(".partial")));
}

struct Damage {
    const char* name;
    // Gets the folder of a copy that has just passed its check, and spoils one thing in it.
    std::function<void(const QString& folder)> apply;
    const char* reason;  // a part of the refusal's text
};

TEST(CopyCheck, ACopyThatDiffersFromItsManifestIsRefused) {
    ShopBoxes shop;
    const std::vector<Damage> damages{
        {"one byte of the sales changed",
         [](const QString& folder) {
             QByteArray bytes = readFile(folder + "/sales.box");
             // Flipping the lowest bit, as from 0x41 to 0x40, keeps the file's length, so the size
             // cannot give the change away and the hash has to.
             bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
             writeFile(folder + "/sales.box", bytes);
         },
         "sales.box foi alterado depois da cópia: o SHA-256 não corresponde."},
        {"products cut short",
         [](const QString& folder) {
             QByteArray bytes = readFile(folder + "/products.box");
             writeFile(folder + "/products.box", bytes.left(bytes.size() - 3));
         },
         "products.box tem "},
        {"users missing", [](const QString& folder) { QFile::remove(folder + "/users.box"); },
         "Não foi possível ler users.box"},
        {"manifest missing",
         [](const QString& folder) { QFile::remove(folder + "/manifest.json"); },
         "não é uma cópia de segurança do Velastra: falta manifest.json."},
        {"manifest of something else",
         [](const QString& folder) { writeFile(folder + "/manifest.json", "{\"files\": []}"); },
         "O manifesto não é de uma cópia do Velastra."},
    };
    int n = 0;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const QString folder =
            shop.scratch(QStringLiteral("usb")) + QStringLiteral("/copia-") + QString::number(n++);
        // Each round writes a new folder, copia-0 to copia-4, because an existing folder is
        // refused and the damage of one round must not reach the next.
        backup::writeBackupFolder(snapshotAll(shop.store()), folder, QDateTime::currentDateTime(),
                                  *store::FileSystem::native());
        // Shows the copy was good before the damage, so the refusal that follows is due to the
        // damage.
        ASSERT_EQ(checkFailure(folder), "");
        damage.apply(folder);
        const std::string failure = checkFailure(folder);
        // If the damaged copy were accepted, failure would be empty, the search would find nothing
        // and the test would fail here as well.
        EXPECT_NE(failure.find(damage.reason), std::string::npos) << failure;
    }
}

TEST(CopyCheck, ABoxFileReplacedSinceItsSnapshotIsCopiedAfreshNotHalfway) {
    ShopBoxes shop;
    const backup::BoxSnapshot snapshot = backup::snapshotBox(shop.store(), boxes::kProducts);
    // A compaction rewrites the file without the changed and removed products.
    shop.store().find(boxes::kProducts)->compact();
    // Makes sure the compaction really shortened the file: the snapshot's length now reaches past
    // its end, which is the case under test.
    ASSERT_LT(shop.store().find(boxes::kProducts)->fileSize(), snapshot.length);
    const QString folder = shop.scratch(QStringLiteral("copy"));
    EXPECT_THROW(backup::copyBox(snapshot, folder, *store::FileSystem::native()),
                 backup::BoxChanged);

    // A fresh snapshot into the same folder succeeds, so the attempt that threw leaves nothing
    // behind that blocks a second one.
    const backup::CopiedFile copied = backup::copyBox(
        backup::snapshotBox(shop.store(), boxes::kProducts), folder, *store::FileSystem::native());
    EXPECT_EQ(copied.liveCount, 5u);
    // With the file just compacted, the copy has to take it whole, up to its present size.
    EXPECT_EQ(copied.size, shop.store().find(boxes::kProducts)->fileSize());
}

TEST(CopyCheck, AFolderThatExistsIsNotOverwritten) {
    ShopBoxes shop;
    const QString folder = shop.scratch(QStringLiteral("existing"));
    writeFile(folder + "/nota.txt", "guardar");
    EXPECT_THROW(
        backup::writeBackupFolder(snapshotAll(shop.store()), folder, QDateTime::currentDateTime(),
                                  *store::FileSystem::native()),
        BackupError);
    EXPECT_EQ(readFile(folder + "/nota.txt"), "guardar");
    // The refusal must come before the first box is written, not after some of them are already in
    // the folder.
    EXPECT_FALSE(QFileInfo::exists(folder + "/sales.box"));
}

}  // namespace
}  // namespace velastra
