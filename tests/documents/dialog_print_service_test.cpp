/*
 * Tests printing through a real print dialog, with no person and no screen. Each answer is queued
 * with whenTheDialogShows before the print call, because that call returns only once the dialog is
 * closed. The printed PDF is then read back and compared with the receipt made directly.
 */
#include "documents/ui/dialog_print_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>

#include "documents/receipt_printer.h"
#include "pdf_read_back.h"
#include "shop_fixture.h"

namespace velastra::test {
namespace {

using DialogPrintServiceTest = ShopFixture;

// Runs `answer` on the print dialog once it is shown, the way a person would answer it.
void whenTheDialogShows(std::function<void(QPrintDialog&)> answer) {
    // The timer cannot fire before an event loop runs, and the first to run is the dialog's own,
    // so the answer finds the dialog open. What the answer captures by reference must live until
    // the print call returns.
    QTimer::singleShot(0, [answer = std::move(answer)] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

// The receipt number 3 is what the QR code check looks for as "R3".
Record sale() {
    return Record{
        {"id", "s_1"},
        {"receiptNo", 3},
        {"items", store::ValueList{Value(Record{{"name", "Gaze"}, {"qty", 1}, {"price", 5.0}})}}};
}

TEST_F(DialogPrintServiceTest, CancellingTheDialogIsNoError) {
    DialogPrintService service;
    bool shown = false;
    whenTheDialogShows([&](QPrintDialog& dialog) {
        shown = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Document"));
        dialog.reject();
    });
    EXPECT_NO_THROW(ReceiptPrinter::printSale(shop(), sale(), service));
    // Without this check the test would also pass if no dialog had opened at all.
    EXPECT_TRUE(shown);
}

TEST_F(DialogPrintServiceTest, PrintingDrawsTheReceiptAtItsOwnSize) {
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("printed.pdf"));
    DialogPrintService service;
    whenTheDialogShows([&](QPrintDialog& dialog) {
        // Where no printer is installed the dialog offers printing to a PDF file; the person
        // types the file's name.
        auto* fileName = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(fileName, nullptr);
        fileName->setText(output);
        dialog.accept();
    });
    ReceiptPrinter::printSale(shop(), sale(), service);

    QFile printed(output);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const PdfReadBack pdf(printed.readAll());
    // The same sale rendered without the dialog gives the page size to expect, within one unit for
    // rounding.
    const PdfReadBack receipt(ReceiptPrinter::receiptPdf(shop(), sale()));
    EXPECT_EQ(pdf.pageCount(), 1);
    EXPECT_NEAR(pdf.pageWidth(), receipt.pageWidth(), 1.0);
    EXPECT_NEAR(pdf.pageHeight(), receipt.pageHeight(), 1.0);
    // The receipt arrives as a picture of its page: the QR code still reads.
    const auto codes = decodeQrCodes(pdf.render(300));
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_TRUE(codes.front().text.contains(QStringLiteral("Recibo: R3")));
}

// No answer is queued, so the exception has to come before a dialog opens; an open one would wait
// with nobody to close it.
TEST_F(DialogPrintServiceTest, BytesThatAreNoPdfFailBeforeAnyDialog) {
    DialogPrintService service;
    EXPECT_THROW(service.printPdf(QByteArray("not a pdf"), QStringLiteral("Document")),
                 std::runtime_error);
}

}  // namespace
}  // namespace velastra::test

int main(int argc, char** argv) {
    // The platform is chosen while the application object is built, so the variable must be set
    // before that. A value set from outside is kept, which allows a run on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
