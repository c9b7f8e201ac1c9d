#pragma once

#include <QByteArray>

#include "common/record_access.h"
#include "documents/print_service.h"

namespace velastra {

class Shop;

// The receipt of a stored sale, for a 72.1 mm paper roll.
class ReceiptPrinter final {
public:
    ReceiptPrinter() = delete;

    // Loads the fonts when needed and builds the receipt PDF of the sale with the shop's
    // settings and the cashier's name as they are now. Throws when a font cannot be loaded
    // or a shop setting is not a text.
    static QByteArray receiptPdf(Shop& shop, const Record& sale);
    // Builds the receipt and hands it to the print dialog as a job named "Document"; returns
    // when the dialog has closed, printed or not. Every failure propagates.
    static void printSale(Shop& shop, const Record& sale, PrintService& printService);
};

}  // namespace velastra
