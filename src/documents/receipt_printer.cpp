/*
 * Joins the fonts, the receipt's content and its layout into PDF bytes and passes them on to the
 * roll printing, keeping no state of its own.
 */
#include "receipt_printer.h"

#include "documents/pdf_fonts.h"
#include "documents/receipt_content.h"
#include "documents/receipt_pdf.h"
#include "documents/roll_printing.h"

namespace velastra {

QByteArray ReceiptPrinter::receiptPdf(Shop& shop, const Record& sale) {
    // Has to come before theme(), which copies the family names of the fonts loaded so far.
    PdfFonts::ensureLoaded();
    const PdfTheme theme = PdfFonts::theme();
    return buildReceiptPdf(receiptContent(shop, sale), theme);
}

QString ReceiptPrinter::printSale(Shop& shop, const Record& sale, PrintService& printService) {
    return printOnRoll(shop, receiptPdf(shop, sale), printService);
}

}  // namespace velastra
