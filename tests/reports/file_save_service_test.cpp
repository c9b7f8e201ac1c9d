/*
 * Drives the real save and folder dialogs and checks what ends up on disk in a temporary
 * directory. The dialogs block their caller, so a test queues its answer with whenDialogOpens()
 * before calling the service, and the answer runs while the dialog is open. The program has its
 * own main(), because widgets need a QApplication that exists before the tests start.
 */
#include "reports/ui/file_save_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <stdexcept>

namespace velastra::test {
namespace {

// Answers the save dialog once it is open, as a person would.
void whenDialogOpens(std::function<void(QFileDialog&)> answer) {
    // The zero timer can't fire until an event loop runs, and the first to do so is the dialog's
    // own, by which time it is the active modal widget. The service call returns only after the
    // dialog closes, so answers may capture the test's locals by reference.
    QTimer::singleShot(0, [answer = std::move(answer)] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

// The marker text keeps a file that can't be opened apart from one that exists but is empty.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

TEST(FileSaveServiceTest, ProposesTheNameAndWritesWhereTheUserChose) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("hoje.pdf"));
    QString proposed;
    whenDialogOpens([&](QFileDialog& dialog) {
        // Read before selectFile() below replaces the proposed name.
        proposed = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        dialog.selectFile(target);
        // QFileDialog makes accept() protected, while in QDialog it is public. The call is
        // virtual, so QFileDialog's own version still runs.
        static_cast<QDialog&>(dialog).accept();
    });
    FileSaveService service;
    service.offerFile(QByteArray("%PDF-1.4 relatorio"), QStringLiteral("relatorio_2025-07-04.pdf"));
    EXPECT_EQ(proposed.toStdString(), "relatorio_2025-07-04.pdf");
    EXPECT_EQ(contents(target), QByteArray("%PDF-1.4 relatorio"));
}

TEST(FileSaveServiceTest, DecliningWritesNothing) {
    QTemporaryDir dir;
    whenDialogOpens([&](QFileDialog& dialog) {
        dialog.selectFile(dir.filePath(QStringLiteral("nao.pdf")));
        static_cast<QDialog&>(dialog).reject();
    });
    FileSaveService service;
    EXPECT_NO_THROW(service.offerFile(QByteArray("%PDF"), QStringLiteral("relatorio.pdf")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nao.pdf"))));
}

TEST(FileSaveServiceTest, AFileIsOfferedAsItsOwnKind) {
    QStringList filters;
    whenDialogOpens([&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        static_cast<QDialog&>(dialog).reject();
    });
    FileSaveService service;
    service.offerFile(QByteArray("a;b\n"), QStringLiteral("vendas_2025-07-01_2025-07-31.csv"));
    EXPECT_EQ(filters, QStringList{QStringLiteral("CSV (*.csv)")});
}

// One folder dialog; every file written there under its own name, replacing an older one.
TEST(FileSaveServiceTest, SeveralFilesGoToOneChosenFolder) {
    QTemporaryDir dir;
    {
        // The inner block closes the file, so the old text is on disk before the service replaces
        // it.
        QFile older(dir.filePath(QStringLiteral("b.csv")));
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("antigo");
    }
    int dialogs = 0;
    whenDialogOpens([&](QFileDialog& dialog) {
        ++dialogs;
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        dialog.setDirectory(dir.path());
        dialog.selectFile(dir.path());
        static_cast<QDialog&>(dialog).accept();
    });
    FileSaveService service;
    const std::optional<QString> folder =
        service.saveFilesInFolder({{QStringLiteral("a.csv"), QByteArray("um")},
                                   {QStringLiteral("b.csv"), QByteArray("dois")}});
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(folder.has_value());
    // Canonical paths are compared because the temporary directory may be reached through a
    // symbolic link.
    EXPECT_EQ(QFileInfo(*folder).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
    EXPECT_EQ(contents(dir.filePath(QStringLiteral("a.csv"))), QByteArray("um"));
    EXPECT_EQ(contents(dir.filePath(QStringLiteral("b.csv"))), QByteArray("dois"));

    whenDialogOpens([&](QFileDialog& dialog) { static_cast<QDialog&>(dialog).reject(); });
    EXPECT_EQ(service.saveFilesInFolder({{QStringLiteral("c.csv"), QByteArray("tres")}}),
              std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("c.csv"))));
}

TEST(FileSaveServiceTest, AFileThatCannotBeWrittenIsAFailureNamingIt) {
    QTemporaryDir dir;
    // The folder "sem" doesn't exist, so the file can't be opened for writing.
    const QString path = dir.filePath(QStringLiteral("sem/pasta.pdf"));
    try {
        writeWholeFile(path, QByteArray("%PDF"));
        FAIL() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(path)) << error.what();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace
}  // namespace velastra::test

int main(int argc, char** argv) {
    // Qt picks its platform plugin when QApplication is constructed, so this must come first. A
    // value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
