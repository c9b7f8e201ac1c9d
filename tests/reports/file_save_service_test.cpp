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
    QTimer::singleShot(0, [answer = std::move(answer)] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

TEST(FileSaveServiceTest, ProposesTheNameAndWritesWhereTheUserChose) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("hoje.pdf"));
    QString proposed;
    whenDialogOpens([&](QFileDialog& dialog) {
        proposed = QFileInfo(dialog.selectedFiles().value(0)).fileName();
        dialog.selectFile(target);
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

TEST(FileSaveServiceTest, AFileThatCannotBeWrittenIsAFailureNamingIt) {
    QTemporaryDir dir;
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
