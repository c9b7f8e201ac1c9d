/*
 * Checks that one choice of till, made on ReportFigures, narrows what is drawn from it: recent
 * sales, today's total, the period's cents, the CSV files and the daily PDF. The fixture gives
 * each amount a decimal place of its own, so a sum shows which records went into it. Expenses stay
 * in a list of the fixture and are handed over as an argument, not stored in a box.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "common/labels.h"
#include "csv_reader.h"
#include "pdf_read_back.h"
#include "recording_share_service.h"
#include "report_records.h"
#include "reports/period_csv.h"
#include "reports/period_figures.h"
#include "reports/report_export.h"
#include "reports/report_figures.h"

namespace velastra::test {
namespace {

// Both ends count: the sales of 1 July and of 4 July belong to the period.
const ReportPeriod kJuly{{2025, 7, 1}, {2025, 7, 4}};

// A shop whose first till sold before it was linked (no code), then as "A", beside a till "B".
class TillChoiceTest : public ShopFixture {
protected:
    void SetUp() override {
        // The base fixture comes first because putSale writes to the shop it sets up.
        ShopFixture::SetUp();
        putSale(1, "", "2025-07-01T08:00:00.000", 1.0);
        putSale(1, "A", "2025-07-02T08:00:00.000", 20.0);
        putSale(2, "A", "2025-07-04T08:00:00.000", 300.0);
        putSale(1, "B", "2025-07-04T09:00:00.000", 4000.0);
        putExpense("", 0.5);
        putExpense("A", 7.0);
        putExpense("B", 80.0);
    }

    void putSale(qint64 number, const char* till, const char* date, double total) {
        Record sale = saleRecord(number, date, total);
        // The till is part of the key because number 1 is used without a till, at "A" and at "B";
        // with the number alone the three sales would overwrite one another.
        const std::string key = std::string("s_") + till + std::to_string(number);
        sale.set("id", key);
        // A sale made before linking has no till field at all, not an empty one.
        if (*till != '\0') {
            sale.set("till", till);
        }
        box(boxes::kSales)->write(key, sale);
    }

    void putExpense(const char* till, double amount) {
        Record expense{{"id", std::string("exp_") + till},
                       {"date", "2025-07-03T10:00:00.000"},
                       {"description", "Água"},
                       {"amount", amount},
                       {"userId", "u_ana"}};
        if (*till != '\0') {
            expense.set("till", till);
        }
        _expenses.push_back(expense);
    }

    std::vector<Record> _expenses;
};

std::vector<QString> labels(const std::vector<const Record*>& sales) {
    std::vector<QString> shown;
    for (const Record* sale : sales) {
        shown.push_back(receiptLabel(*sale));
    }
    return shown;
}

TEST_F(TillChoiceTest, EveryFigureOfSalesAndExpensesFollowsTheTillChosen) {
    struct Case {
        std::optional<QString> till;
        std::vector<QString> recent;  // newest first
        double today;
        qint64 periodCents;
        qint64 expensesCents;
        QString namePart;
        QString reportLine;
    };
    // nullopt is the whole shop, while the empty text asks for records without a till code. For
    // the whole shop, 432100 cents are 100 + 2000 + 30000 + 400000, and 8750 are 50 + 700 + 8000.
    const Case cases[] = {
        {std::nullopt, {"B-1", "A-2", "A-1", "1"}, 4300.0, 432100, 8750, "", ""},
        {"A", {"A-2", "A-1"}, 300.0, 32000, 700, "A_", "Caixa A"},
        {"B", {"B-1"}, 4000.0, 400000, 8000, "B_", "Caixa B"},
        {"", {"1"}, 0.0, 100, 50, "sem_caixa_", "Sem código de caixa"},
    };
    ReportFigures figures = ReportFigures::load(shop());
    EXPECT_EQ(figures.tillCodes(), (std::vector<QString>{"", "A", "B"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.till.value_or("all").toStdString());
        figures.chooseTill(c.till);
        EXPECT_EQ(labels(figures._recentSales()), c.recent);
        EXPECT_DOUBLE_EQ(figures._todayTotal(now), c.today);

        const PeriodFigures period = periodFigures(figures, kJuly, _expenses);
        EXPECT_EQ(period.salesCents, c.periodCents);
        EXPECT_EQ(period.expensesCents, c.expensesCents);
        EXPECT_EQ(period.saleCount, c.recent.size());

        const CsvExport sales = salesCsv(figures, kJuly, readUserNames(shop()));
        EXPECT_EQ(sales.fileName, "vendas_" + c.namePart + "2025-07-01_2025-07-04.csv");
        QStringList receipts;
        for (const QStringList& row : readCsv(sales.bytes)) {
            receipts << row[1];
        }
        // The first row holds the headings. Each sale has one item and so one row, which lets rows
        // and sales be compared one to one; the file runs oldest first, so the recent list is
        // turned round.
        receipts.removeFirst();
        std::vector<QString> oldestFirst(c.recent.rbegin(), c.recent.rend());
        EXPECT_EQ(std::vector<QString>(receipts.begin(), receipts.end()), oldestFirst);
        const CsvExport expenses = expensesCsv(_expenses, kJuly, {}, figures.chosenTill());
        EXPECT_EQ(expenses.fileName, "despesas_" + c.namePart + "2025-07-01_2025-07-04.csv");

        RecordingShareService share;
        EXPECT_EQ(exportDailyReport(shop(), figures, readUserNames(shop()), share), std::nullopt);
        ASSERT_EQ(share.offers.size(), 1U);
        EXPECT_EQ(share.offers[0].fileName, "relatorio_" + c.namePart + "2025-07-04.pdf");
        const QStringList lines = PdfReadBack(share.offers[0].bytes).lineTexts();
        ASSERT_GE(lines.size(), 3);
        // Under the date, the till reported; nothing there for the whole shop.
        EXPECT_EQ(lines[1], "Data: 2025-07-04");
        if (c.reportLine.isEmpty()) {
            EXPECT_TRUE(lines.filter(QRegularExpression("^(Caixa |Sem código)")).isEmpty());
        } else {
            EXPECT_EQ(lines[2], c.reportLine);
        }
    }
}

TEST_F(TillChoiceTest, TheChoiceStaysThroughAReloadAndSeesNewSales) {
    ReportFigures figures = ReportFigures::load(shop());
    figures.chooseTill(QStringLiteral("B"));
    // Both sales are stored after the choice, but only the one at "B" may move today's total, from
    // 4000.0 to 4000.25.
    putSale(2, "B", "2025-07-04T09:20:00.000", 0.25);
    putSale(3, "A", "2025-07-04T09:25:00.000", 99.0);
    figures.reload();
    EXPECT_EQ(figures.chosenTill(), std::optional<QString>("B"));
    EXPECT_EQ(labels(figures._recentSales()), (std::vector<QString>{"B-2", "B-1"}));
    EXPECT_DOUBLE_EQ(figures._todayTotal(now), 4000.25);
}

}  // namespace
}  // namespace velastra::test
