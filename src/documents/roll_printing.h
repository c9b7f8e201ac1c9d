#pragma once

#include <QByteArray>
#include <QString>

namespace velastra {

class PrintService;
class Shop;

// The printer chosen at this till for what is printed on the paper roll (receipts and closing
// slips); empty while the print dialog asks each time. A till's own setting: other tills of the
// shop have their own printers. Throws std::runtime_error when the stored value is not a text.
QString rollPrinterName(Shop& shop);
// Chooses the roll printer; an empty name goes back to the print dialog.
void chooseRollPrinter(Shop& shop, const QString& printerName);

// Prints a document made for the paper roll on the chosen printer, without a dialog, or through
// the print dialog when none is chosen. When the chosen printer fails, the dialog opens instead
// and the printer's failure is returned, for the message that says so; empty otherwise. A
// failure of the dialog's printing propagates.
QString printOnRoll(Shop& shop, const QByteArray& pdf, PrintService& printService);

}  // namespace velastra
