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
    // Builds the receipt and prints it on the paper roll as a job named "Document"
    // (printOnRoll): on the till's chosen printer, or through the print dialog, returning when
    // the dialog has closed, printed or not. Returns the chosen printer's failure when the
    // dialog had to open instead; every other failure propagates.
    static QString printSale(Shop& shop, const Record& sale, PrintService& printService);
};

}  // namespace velastra
