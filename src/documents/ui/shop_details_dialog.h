#pragma once

class QWidget;

namespace velastra {

class Shop;

// "Definições da Farmácia", confirmed by "Guardar": the shop's name, address, phone, NUIT
// (refused in the dialog unless nine digits or empty) and receipt message, each field starting
// with what the receipt prints (receiptShopForEditing).
// When confirmed, the fields the user changed are stored (writeReceiptShop) and the answer is
// true; false when the dialog is cancelled. A store failure passes to the caller.
bool editShopDetails(Shop& shop, QWidget* parent);

}  // namespace velastra
