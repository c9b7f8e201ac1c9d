/*
 * Turns a stored closing into the data of its slip and prints that slip on the paper roll.
 * printClosingSlip passes the record through closingSlipOf, builds a PDF from the result and hands
 * back printOnRoll's answer. The amounts are copied from the record and not worked out again.
 */
#include "closing_slip.h"

#include "common/labels.h"
#include "common/shared_edits.h"
#include "common/utils.h"
#include "documents/pdf_fonts.h"
#include "documents/receipt_content.h"
#include "documents/roll_printing.h"
#include "documents/shop_settings.h"
#include "till/cash_sessions.h"

namespace velastra {

ClosingSlip closingSlipOf(Shop& shop, const Record& closing) {
    const ReceiptShop texts = readReceiptShop(shop);
    ClosingSlip slip;
    slip.shopName = texts.name;
    slip.shopNuit = texts.nuit;
    // Without a till in the record, slip.till keeps its initial value.
    if (const QString till = fieldText(closing, kTillField); !till.isEmpty()) {
        slip.till = tillLabel(till);
    }
    slip.cashierName = cashierName(shop, fieldText(closing, cashfield::kUserId));
    slip.openedAt = Utils::parseTimestamp(fieldText(closing, cashfield::kOpenedAt));
    slip.closedAt = Utils::parseTimestamp(fieldText(closing, cashfield::kDate));
    slip.openingFloat = fieldReal(closing, cashfield::kFloat);
    slip.salesCount = fieldWhole(closing, cashfield::kSalesCount);
    // In the order the till offers the methods, then any other met.
    const Value* byPayment = closing.get(cashfield::kByPayment);
    // A closing with no such map, or with another kind of value there, gets no payment totals on
    // its slip.
    if (byPayment != nullptr && byPayment->isMap()) {
        const Record& totals = byPayment->map();
        for (const CodeLabel& method : kPaymentMethods) {
            if (const Value* total = totals.get(method.code); total && total->isNumber()) {
                slip.byPayment.emplace_back(QString::fromUtf8(method.label), total->toDouble());
            }
        }
        for (const auto& [code, total] : totals) {
            const QString text = QString::fromStdString(code.toText());
            // A code that paymentLabel gives back unchanged counts as one without a label and is
            // listed under the code itself. The labelled ones are left to the loop above, so that
            // no method appears twice.
            if (paymentLabel(text) == text && total.isNumber()) {
                slip.byPayment.emplace_back(text, total.toDouble());
            }
        }
    }
    slip.cashReceived = fieldReal(closing, cashfield::kCashReceived);
    slip.changeGiven = fieldReal(closing, cashfield::kChangeGiven);
    slip.voidedCash = fieldReal(closing, cashfield::kVoidedCash);
    slip.expected = fieldReal(closing, cashfield::kExpected);
    slip.counted = fieldReal(closing, cashfield::kCounted);
    slip.difference = fieldReal(closing, cashfield::kDifference);
    return slip;
}

QString printClosingSlip(Shop& shop, const Record& closing, PrintService& printService) {
    // Must come before PdfFonts::theme() is used for the PDF.
    PdfFonts::ensureLoaded();
    return printOnRoll(shop, buildClosingSlipPdf(closingSlipOf(shop, closing), PdfFonts::theme()),
                       printService);
}

}  // namespace velastra
