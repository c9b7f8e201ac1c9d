#include "receipt_printer.h"

#include "documents/pdf_fonts.h"
#include "documents/receipt_content.h"
#include "documents/receipt_pdf.h"

namespace velastra {

QByteArray ReceiptPrinter::receiptPdf(const Record& sale) {
    PdfFonts::ensureLoaded();
    const PdfTheme theme = PdfFonts::theme();
    return buildReceiptPdf(receiptContent(sale), theme);
}

void ReceiptPrinter::printSale(const Record& sale, PrintService& printService) {
    printService.printPdf(receiptPdf(sale), QString::fromLatin1(PrintService::kDefaultJobName));
}

}  // namespace velastra
