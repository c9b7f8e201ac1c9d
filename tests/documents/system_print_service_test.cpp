/*
 * Drives the real print service and the roll printer chooser through their dialogs, without a
 * person. Both dialogs block their caller, so a test first queues an answer on a zero timer and
 * then makes the call; the dialog's own event loop runs the answer, which accepts or rejects and
 * lets the call return. The print tests then look at the PDF file or the exception, and the
 * chooser tests at the offered entries and the saved name.
 */
#include "documents/ui/system_print_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>

#include "documents/receipt_printer.h"
#include "documents/roll_printing.h"
#include "documents/ui/roll_printer_dialog.h"
#include "pdf_read_back.h"
#include "recording_print_service.h"
#include "shop_fixture.h"
#include "ui/form_dialog.h"

namespace velastra::test {
namespace {

using SystemPrintServiceTest = ShopFixture;

// Runs `answer` on the print dialog once it is shown, the way a person would answer it.
void whenTheDialogShows(std::function<void(QPrintDialog&)> answer) {
    // The answer is queued before the dialog exists. The timer fires in the first event loop that
    // runs, which is the one the modal dialog starts inside the print call, so this must be called
    // before printing.
    QTimer::singleShot(0, [answer = std::move(answer)] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

// Receipt number 3 is the value that the QR check below looks for as "R3".
Record sale() {
    return Record{
        {"id", "s_1"},
        {"receiptNo", 3},
        {"items", store::ValueList{Value(Record{{"name", "Gaze"}, {"qty", 1}, {"price", 5.0}})}}};
}

TEST_F(SystemPrintServiceTest, CancellingTheDialogIsNoError) {
    SystemPrintService service;
    bool shown = false;
    whenTheDialogShows([&](QPrintDialog& dialog) {
        shown = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Document"));
        dialog.reject();
    });
    EXPECT_NO_THROW(ReceiptPrinter::printSale(shop(), sale(), service));
    // Without this flag the test would also pass if printing returned without a dialog.
    EXPECT_TRUE(shown);
}

TEST_F(SystemPrintServiceTest, PrintingDrawsTheReceiptAtItsOwnSize) {
    QTemporaryDir dir;
    const QString output = dir.filePath(QStringLiteral("printed.pdf"));
    SystemPrintService service;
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
    // The same sale rendered directly gives the page size to compare with, so the test holds no
    // fixed dimensions.
    const PdfReadBack receipt(ReceiptPrinter::receiptPdf(shop(), sale()));
    EXPECT_EQ(pdf.pageCount(), 1);
    EXPECT_NEAR(pdf.pageWidth(), receipt.pageWidth(), 1.0);
    EXPECT_NEAR(pdf.pageHeight(), receipt.pageHeight(), 1.0);
    // The receipt arrives as a picture of its page: the QR code still reads.
    const auto codes = decodeQrCodes(pdf.render(300));
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_TRUE(codes.front().text.contains(QStringLiteral("Recibo: R3")));
}

TEST_F(SystemPrintServiceTest, BytesThatAreNoPdfFailBeforeAnyDialog) {
    SystemPrintService service;
    // No answer is queued here: a dialog that opened would have nobody to close it.
    EXPECT_THROW(service.printPdf(QByteArray("not a pdf"), QStringLiteral("Document")),
                 std::runtime_error);
}

// QPrinter would print on the default printer when given a name it does not know: a receipt
// must not go to another printer than the one chosen.
TEST_F(SystemPrintServiceTest, APrinterNotInstalledIsRefusedWithoutPrintingElsewhere) {
    SystemPrintService service;
    const QString absent = QStringLiteral("Velastra roll printer that is not there");
    ASSERT_FALSE(service.printerNames().contains(absent));
    try {
        service.printPdfOn(absent, ReceiptPrinter::receiptPdf(shop(), sale()),
                           QStringLiteral("Document"));
        FAIL() << "printed on a printer that is not installed";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "A impressora não está instalada neste computador.");
    }
    // Here both the printer and the bytes are unusable; the check is on the exception's type, not
    // on which of the two was found first.
    EXPECT_THROW(service.printPdfOn(absent, QByteArray("not a pdf"), QStringLiteral("Document")),
                 std::runtime_error);
}

// The administrator's choice of the roll printer, through the real dialog.
class RollPrinterDialogTest : public ShopFixture {
protected:
    // Opens the dialog, lets `answer` handle its drop-down, and returns what it offered.
    QStringList offered(const std::function<void(ui::FormDialog&, QComboBox&)>& answer,
                        bool* saved = nullptr) {
        QStringList items;
        // Capturing by reference works because editRollPrinter does not return until the dialog
        // has closed, while items and answer are still alive.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ui::FormDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* choice = dialog->findChild<QComboBox*>();
            ASSERT_NE(choice, nullptr);
            for (int i = 0; i < choice->count(); ++i) {
                items << choice->itemText(i);
            }
            answer(*dialog, *choice);
        });
        const bool answered = editRollPrinter(shop(), printer, nullptr);
        if (saved != nullptr) {
            *saved = answered;
        }
        return items;
    }

    // Tests fill `installed` before calling offered, since the dialog builds its entries from this
    // service.
    RecordingPrintService printer;
};

TEST_F(RollPrinterDialogTest, OffersTheInstalledPrintersAndSavesTheOneChosen) {
    printer.installed = {QStringLiteral("EPSON TM-T20"), QStringLiteral("HP A4")};
    bool saved = false;
    const QStringList items = offered(
        [](ui::FormDialog& dialog, QComboBox& choice) {
            EXPECT_EQ(choice.currentIndex(), 0) << "asks each time until a printer is chosen";
            // Entry 0 is the choice to be asked each time, so the printers start at 1.
            choice.setCurrentIndex(1);
            dialog.confirmButton()->click();
        },
        &saved);
    EXPECT_TRUE(saved);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Perguntar sempre (janela de impressão)"),
                                  QStringLiteral("EPSON TM-T20"), QStringLiteral("HP A4")}));
    EXPECT_EQ(rollPrinterName(shop()), QStringLiteral("EPSON TM-T20"));
}

TEST_F(RollPrinterDialogTest, APrinterGoneStaysShownUntilAnotherIsChosen) {
    chooseRollPrinter(shop(), QStringLiteral("Star TSP100"));
    printer.installed = {QStringLiteral("HP A4")};
    const QStringList items = offered([](ui::FormDialog& dialog, QComboBox& choice) {
        EXPECT_EQ(choice.currentText(), QStringLiteral("Star TSP100 (não instalada)"));
        dialog.reject();
    });
    // Three entries: ask each time, the one installed printer, and the saved printer that is gone.
    EXPECT_EQ(items.size(), 3);
    EXPECT_EQ(rollPrinterName(shop()), QStringLiteral("Star TSP100")) << "cancelled";

    offered([](ui::FormDialog& dialog, QComboBox& choice) {
        choice.setCurrentIndex(0);
        dialog.confirmButton()->click();
    });
    // Entry 0 is saved as an empty name, which replaces the earlier choice.
    EXPECT_EQ(rollPrinterName(shop()), QString()) << "back to the print dialog";
}

}  // namespace
}  // namespace velastra::test

int main(int argc, char** argv) {
    // The platform is read when QApplication is constructed, so the variable has to be set first;
    // a value given from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // QApplication takes the arguments it knows out of argv, and GoogleTest parses what is left.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
