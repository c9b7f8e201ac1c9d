/*
 * Checks which way a roll document takes: straight to the printer chosen for the till, or through
 * the print dialog when none is chosen or the chosen one refuses. The recording service plays the
 * printers, and each table row says which one is chosen, which one is broken and what the cashier
 * is told. A last test covers storing and removing the choice.
 */
#include "documents/roll_printing.h"

#include <gtest/gtest.h>

#include "case_label.h"
#include "recording_print_service.h"
#include "shop_fixture.h"
#include "store/settings_keys.h"

namespace velastra::test {
namespace {

using test::PrintTo;

struct RollCase {
    const char* label;
    const char* chosen;     // the till's setting; empty: none chosen
    const char* broken;     // a printer that refuses its jobs
    const char* printedOn;  // where the document went; empty: the print dialog
    const char* failure;    // what the cashier is told
};

class RollPrinting : public ShopFixture, public ::testing::WithParamInterface<RollCase> {
protected:
    RecordingPrintService printer;
};

TEST_P(RollPrinting, GoesToTheChosenPrinterOrThroughTheDialog) {
    const RollCase& c = GetParam();
    printer.installed = {QStringLiteral("EPSON TM-T20"), QStringLiteral("HP A4")};
    // An empty name matches no installed printer, so nothing is broken in those cases.
    printer.broken = QString::fromUtf8(c.broken);
    chooseRollPrinter(shop(), QString::fromUtf8(c.chosen));

    const QByteArray pdf("%PDF-1.4 slip");
    EXPECT_EQ(printOnRoll(shop(), pdf, printer), QString::fromUtf8(c.failure));
    // The service throws before it records a refused job, so after a failure only the one through
    // the dialog is counted.
    ASSERT_EQ(printer.jobs.size(), 1u) << "printed once, on the printer or through the dialog";
    EXPECT_EQ(printer.jobs[0].printer, QString::fromUtf8(c.printedOn));
    EXPECT_EQ(printer.jobs[0].pdf, pdf);
    EXPECT_EQ(printer.jobs[0].name, QStringLiteral("Document"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RollPrinting,
    ::testing::Values(
        RollCase{"NoneChosenAsksEachTime", "", "", "", ""},
        RollCase{"ChosenPrintsWithoutDialog", "EPSON TM-T20", "", "EPSON TM-T20", ""},
        RollCase{"ChosenFailingOpensTheDialog", "EPSON TM-T20", "EPSON TM-T20", "",
                 "Impressora «EPSON TM-T20»: A impressora não aceitou o trabalho. Foi aberta a "
                 "janela de impressão."},
        RollCase{"ChosenNoLongerInstalledOpensTheDialog", "Star TSP100", "", "",
                 "Impressora «Star TSP100»: A impressora não aceitou o trabalho. Foi aberta a "
                 "janela de impressão."}),
    CaseLabel());

using RollPrinterSetting = ShopFixture;

// Blanks around the name are trimmed before it is stored. Choosing an empty name deletes the
// setting instead of storing an empty text.
TEST_F(RollPrinterSetting, ChoosingNoneRemovesIt) {
    chooseRollPrinter(shop(), QStringLiteral("  EPSON TM-T20 "));
    EXPECT_EQ(rollPrinterName(shop()), QStringLiteral("EPSON TM-T20"));
    chooseRollPrinter(shop(), QString());
    EXPECT_FALSE(box(settings::kBox)->containsKey(settings::kReceiptPrinter));
    EXPECT_EQ(rollPrinterName(shop()), QString());
}

}  // namespace
}  // namespace velastra::test
