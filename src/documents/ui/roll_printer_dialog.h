#pragma once

class QWidget;

namespace velastra {

class PrintService;
class Shop;

// "Impressora de recibos", confirmed by "Guardar": the printer this till sends receipts and
// closing slips to without a dialog, among the printers `printService` knows, or "Perguntar
// sempre" for the print dialog. A chosen printer that is no longer installed stays offered,
// marked as such, so that saving does not drop it unseen. True when saved; a store failure
// passes to the caller.
bool editRollPrinter(Shop& shop, PrintService& printService, QWidget* parent);

}  // namespace velastra
