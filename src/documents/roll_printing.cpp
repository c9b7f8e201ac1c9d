/*
 * Sends a roll document either straight to a stored printer or through the print dialog. The
 * choice is a single text in the settings box, and choosing and printing meet only through that
 * key.
 */
#include "roll_printing.h"

#include <exception>

#include "common/record_access.h"
#include "common/shop.h"
#include "documents/print_service.h"
#include "documents/shop_settings.h"
#include "store/settings_keys.h"

namespace velastra {

QString rollPrinterName(Shop& shop) {
    return settingText(shop, settings::kReceiptPrinter, QString());
}

void chooseRollPrinter(Shop& shop, const QString& printerName) {
    const auto kv = shop.box(settings::kBox);
    // A name of spaces alone counts as empty, and going back to the dialog removes the key instead
    // of storing an empty text.
    if (printerName.trimmed().isEmpty()) {
        if (kv->containsKey(settings::kReceiptPrinter)) {
            kv->remove(settings::kReceiptPrinter);
        }
        return;
    }
    kv->write(settings::kReceiptPrinter, textValue(printerName.trimmed()));
}

QString printOnRoll(Shop& shop, const QByteArray& pdf, PrintService& printService) {
    const QString jobName = QString::fromLatin1(PrintService::kDefaultJobName);
    const QString printer = rollPrinterName(shop);
    if (printer.isEmpty()) {
        printService.printPdf(pdf, jobName);
        return {};
    }
    QString failure;
    try {
        printService.printPdfOn(printer, pdf, jobName);
        return {};
    } catch (const std::exception& error) {
        // Both texts go in through one arg call, so a "%2" within the printer's name is not taken
        // for the second placeholder.
        failure = QStringLiteral("Impressora \u00AB%1\u00BB: %2 Foi aberta a janela de impressão.")
                      .arg(printer, QString::fromStdString(error.what()));
    }
    // Stands outside the try, so an exception from the dialog reaches the caller, and the first
    // printer's failure is then not returned.
    printService.printPdf(pdf, jobName);
    return failure;
}

}  // namespace velastra
