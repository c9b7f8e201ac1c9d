// A restore with each of its file calls made to fail in turn, and a crash at each of those
// moments, on the in-memory file system that knows what a power cut leaves. Whatever
// happens, the data directory ends up holding the six boxes as they were or the six of the
// copy, each whole, and the restore's answer says which.
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "backup/backup_error.h"
#include "backup/backup_folder.h"
#include "backup/restore.h"
#include "common/box_names.h"
#include "faulty_file_system.h"
#include "shop_boxes.h"
#include "store/box_store.h"
#include "store/format.h"
#include "store/memory_file_system.h"

namespace velastra {
namespace {

using store::MemoryFileSystem;
using store::test::Fault;
using store::test::FaultyFileSystem;
using store::test::FileCall;
using store::test::kFileCalls;

// Every box file of a directory, by name; a missing file is left out.
using BoxFiles = std::map<std::string, store::Bytes>;

const QDateTime kRestoreTime(QDate(2026, 12, 16), QTime(12, 0));
const std::string kStamp = "20261216T120000";

BoxFiles boxFilesIn(store::FileSystem& fileSystem, const std::string& directory) {
    BoxFiles files;
    for (const char* name : boxes::kStartupOrder) {
        const std::string path = directory + '/' + name + store::format::kBoxSuffix;
        if (fileSystem.exists(path)) {
            files[name] = fileSystem.readAll(path);
        }
    }
    return files;
}

// A shop on a failing in-memory disk with a copy made, and sales and a removal since.
struct Scene {
    std::shared_ptr<MemoryFileSystem> memory = std::make_shared<MemoryFileSystem>();
    std::shared_ptr<FaultyFileSystem> disk = std::make_shared<FaultyFileSystem>(memory);
    test::ShopBoxes shop{disk};
    QString folder;
    BoxFiles copied;  // the copy's boxes
    BoxFiles before;  // the live boxes before the restore

    Scene() {
        std::vector<backup::BoxSnapshot> snapshots;
        for (const char* name : boxes::kStartupOrder) {
            snapshots.push_back(backup::snapshotBox(shop.store(), name));
        }
        folder = QFileInfo(shop.directory()).path() + QStringLiteral("/usb/copia");
        backup::writeBackupFolder(snapshots, folder, QDateTime(QDate(2026, 12, 16), QTime(9, 0)),
                                  *disk);
        shop.addSales(4);
        shop.store().find(boxes::kUsers)->remove("u_1");
        copied = boxFilesIn(*memory, folder.toStdString());
        before = boxFilesIn(*memory, directory());
    }

    std::string directory() const { return shop.directory().toStdString(); }

    // Runs the restore; the error's text, or nothing when it says the copy is in place.
    std::optional<std::string> restore(bool* reopened = nullptr) {
        try {
            backup::restoreBackup(folder, shop.store(), kRestoreTime, [reopened] {
                if (reopened != nullptr) {
                    *reopened = true;
                }
            });
        } catch (const backup::BackupError& error) {
            return std::string(error.what());
        }
        return std::nullopt;
    }
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What a start finds after settling what a restore left in the directory.
BoxFiles settled(const std::shared_ptr<MemoryFileSystem>& fileSystem,
                 const std::string& directory) {
    backup::settleInterruptedRestore(*fileSystem, directory);
    EXPECT_FALSE(fileSystem->exists(directory + '/' + backup::kRestoreJournal));
    EXPECT_TRUE(fileSystem->filesStartingWith(directory + "/users.box.restoring").empty());
    return boxFilesIn(*fileSystem, directory);
}

TEST(RestoreFaults, ACleanRestorePutsTheCopyInPlaceDurably) {
    Scene scene;
    ASSERT_NE(scene.copied, scene.before);
    ASSERT_EQ(scene.copied.size(), boxes::kStartupOrder.size());
    bool reopened = false;
    EXPECT_EQ(scene.restore(&reopened), std::nullopt);
    EXPECT_TRUE(reopened);
    EXPECT_EQ(boxFilesIn(*scene.memory, scene.directory()), scene.copied);
    EXPECT_EQ(settled(scene.memory->afterCrash(), scene.directory()), scene.copied);
}

TEST(RestoreFaults, EveryFailingCallLeavesTheOldBoxesOrTheNewOnesWhole) {
    std::map<FileCall, std::size_t> callsOfACleanRestore;
    {
        Scene scene;
        std::map<FileCall, std::size_t> start;
        for (FileCall call : kFileCalls) {
            start[call] = scene.disk->calls(call);
        }
        ASSERT_EQ(scene.restore(), std::nullopt);
        for (FileCall call : kFileCalls) {
            callsOfACleanRestore[call] = scene.disk->calls(call) - start[call];
        }
    }
    ASSERT_EQ(callsOfACleanRestore[FileCall::rename], 2 * boxes::kStartupOrder.size());
    ASSERT_GT(callsOfACleanRestore[FileCall::read], boxes::kStartupOrder.size());

    std::size_t failuresTried = 0;
    for (FileCall call : kFileCalls) {
        for (std::size_t nth = 1; nth <= callsOfACleanRestore[call]; ++nth) {
            SCOPED_TRACE(std::string(store::test::nameOf(call)) + " #" + std::to_string(nth));
            Scene scene;
            std::shared_ptr<MemoryFileSystem> crashed;
            scene.disk->onFailure([&](FileCall, const std::string&) {
                if (!crashed) {
                    crashed = scene.memory->afterCrash();
                }
            });
            Fault fault;
            fault.call = call;
            fault.nth = nth;
            fault.lasting = false;
            scene.disk->arm(fault);
            bool reopened = false;
            const std::optional<std::string> error = scene.restore(&reopened);
            scene.disk->disarm();
            ASSERT_TRUE(crashed) << "the call did not fail";
            ++failuresTried;

            const BoxFiles now = boxFilesIn(*scene.memory, scene.directory());
            if (error) {
                EXPECT_TRUE(contains(*error, "não foi restaurada") ||
                            contains(*error, "Não foi possível"))
                    << *error;
                EXPECT_FALSE(contains(*error, "repor os dados anteriores")) << *error;
                EXPECT_EQ(now, scene.before) << *error;
                EXPECT_EQ(settled(scene.memory->afterCrash(), scene.directory()), scene.before);
            } else {
                EXPECT_TRUE(reopened);
                EXPECT_EQ(now, scene.copied);
            }
            EXPECT_FALSE(scene.memory->exists(scene.directory() + '/' + backup::kRestoreJournal));

            // A crash at the moment of the failure.
            const BoxFiles afterCrash = settled(crashed, scene.directory());
            EXPECT_TRUE(afterCrash == scene.before || afterCrash == scene.copied);
        }
    }
    EXPECT_GT(failuresTried, 30u);
}

// Faults that last, so that putting the old boxes back fails too.
struct UndoFault {
    const char* name;
    FileCall call;
    std::size_t nth;
};

class FailedUndo : public testing::TestWithParam<UndoFault> {};

TEST_P(FailedUndo, SaysWhereTheOldBoxesAreAndTheNextStartPutsThemBack) {
    Scene scene;
    Fault fault;
    fault.call = GetParam().call;
    fault.nth = GetParam().nth;
    scene.disk->arm(fault);
    bool reopened = false;
    const std::optional<std::string> error = scene.restore(&reopened);
    ASSERT_TRUE(error);
    EXPECT_TRUE(contains(*error, "A cópia não foi restaurada: ")) << *error;
    EXPECT_TRUE(contains(*error, "Não foi possível repor os dados anteriores")) << *error;
    EXPECT_TRUE(contains(*error, "*.box.before-restore-" + kStamp)) << *error;
    EXPECT_TRUE(contains(*error, backup::shownPath(scene.shop.directory()).toStdString()))
        << *error;
    EXPECT_FALSE(reopened) << "the boxes were opened on a mix of the two";

    // What the message names holds the old data.
    const std::string keptSettings =
        scene.directory() + '/' + boxes::kKv + ".box.before-restore-" + kStamp;
    ASSERT_TRUE(scene.memory->exists(keptSettings));
    EXPECT_EQ(scene.memory->readAll(keptSettings), scene.before.at(boxes::kKv));

    scene.disk->disarm();
    EXPECT_EQ(settled(scene.memory->afterCrash(), scene.directory()), scene.before);
    EXPECT_EQ(settled(scene.memory, scene.directory()), scene.before);
}

INSTANTIATE_TEST_SUITE_P(Restore, FailedUndo,
                         testing::Values(UndoFault{"thirdRename", FileCall::rename, 3},
                                         UndoFault{"lastRename", FileCall::rename, 12}),
                         [](const testing::TestParamInfo<UndoFault>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace velastra
