#include "receipt_printer.h"

#include "documents/pdf_fonts.h"
#include "documents/receipt_content.h"
#include "documents/receipt_pdf.h"

namespace velastra {

QByteArray ReceiptPrinter::receiptPdf(Shop& shop, const Record& sale) {
    PdfFonts::ensureLoaded();
    const PdfTheme theme = PdfFonts::theme();
    return buildReceiptPdf(receiptContent(shop, sale), theme);
}

void ReceiptPrinter::printSale(Shop& shop, const Record& sale, PrintService& printService) {
    printService.printPdf(receiptPdf(shop, sale), QString::fromLatin1(PrintService::kDefaultJobName));
}

}  // namespace velastra
