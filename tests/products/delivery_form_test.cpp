/*
 * Runs a table of typed stock-entry fields through readDeliveryFields and checks either the
 * delivery it yields or the exact sentence it refuses with. A row's refusal text picks the branch:
 * when it is empty a delivery must come back with its text fields trimmed, otherwise no delivery
 * may be present. Expected expiry and cost default to none, so a row states them only when it
 * expects a value.
 */
#include "products/delivery_form.h"

#include <gtest/gtest.h>

#include "common/utils.h"

namespace velastra::test {
namespace {

// Passed in as today, so the expiry rows give the same result on any run date: a lot of 2026-12-17
// is accepted, one of 2026-12-16 is refused.
const QDate kToday(2026, 12, 17);

struct Typed {
    const char* label;
    DeliveryFields fields;
    const char* refusal;  // empty: read
    std::optional<QDate> expiry = {};
    std::optional<double> cost = {};
};

TEST(DeliveryForm, ReadsWhatAStockEntryTypesAndRefusesWhatItCannotKeep) {
    const Typed cases[] = {
        {"nothing but the units", {}, ""},
        {"a lot with its date",
         {" L-0425 ", "2027-06-30", "", " Medimoc ", " FT 12 "},
         "",
         QDate(2027, 6, 30)},
        {"the date as written by hand", {"L-1", "30/6/2027", "", "", ""}, "", QDate(2027, 6, 30)},
        {"a cost with a comma", {"", "", "12,50", "", ""}, "", std::nullopt, 12.5},
        {"a lot expiring today", {"L-1", "2026-12-17", "", "", ""}, "", QDate(2026, 12, 17)},
        {"a lot without its date", {"L-1", "", "", "", ""}, "Indique a validade do lote."},
        {"a date without a lot",
         {"", "2027-06-30", "", "", ""},
         "Indique o número do lote: sem lote, as unidades ficam com a validade do produto."},
        {"a date that is no date",
         {"L-1", "2027-02-30", "", "", ""},
         "Validade inválida: \"2027-02-30\". Use aaaa-mm-dd ou dd/mm/aaaa."},
        {"a lot already expired",
         {"L-1", "2026-12-16", "", "", ""},
         "A validade do lote já passou: 2026-12-16."},
        {"a cost that is no amount", {"", "", "12a", "", ""}, "Custo inválido: 12a"},
        {"a cost with two marks",
         {"", "", "1.250,00", "", ""},
         "Valor inválido: \"1.250,00\". Use uma só vírgula (ou ponto) antes dos cêntimos."},
    };
    for (const Typed& c : cases) {
        const DeliveryReading reading = readDeliveryFields(c.fields, kToday);
        EXPECT_EQ(reading.refusal, QString::fromUtf8(c.refusal)) << c.label;
        if (QString::fromUtf8(c.refusal).isEmpty()) {
            // An ASSERT, because the lines below dereference the delivery; it ends the whole test,
            // so later rows do not run after such a failure.
            ASSERT_TRUE(reading.delivery.has_value()) << c.label;
            EXPECT_EQ(reading.delivery->lot, c.fields.lot.trimmed()) << c.label;
            EXPECT_EQ(reading.delivery->expiry, c.expiry) << c.label;
            EXPECT_EQ(reading.delivery->unitCost, c.cost) << c.label;
            EXPECT_EQ(reading.delivery->supplier, c.fields.supplier.trimmed()) << c.label;
            EXPECT_EQ(reading.delivery->invoiceNo, c.fields.invoiceNo.trimmed()) << c.label;
        } else {
            EXPECT_FALSE(reading.delivery.has_value()) << c.label;
        }
    }
}

}  // namespace
}  // namespace velastra::test
