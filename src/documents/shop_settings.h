#pragma once

#include <QString>

namespace velastra {

class Shop;

// A text setting of the "kv" box as the documents read it: `whenAbsent` only when the key is
// absent (a stored empty text stays empty). Throws std::runtime_error when the stored value
// is not a text.
QString settingText(Shop& shop, const char* key, const QString& whenAbsent);

// The shop's texts as the receipt prints them: each stored text, or the receipt's default
// when its key is absent.
struct ReceiptShop {
    QString name;
    QString address;
    QString phone;
    QString footer;
    QString nuit;  // the digits alone; empty when none
};

// Throws std::runtime_error when a stored value is not a text.
ReceiptShop readReceiptShop(Shop& shop);
// What the shop details dialog starts with: as readReceiptShop, but a stored value that is
// not a text, which saving the dialog replaces, shows the default instead of failing.
ReceiptShop receiptShopForEditing(Shop& shop);

// Stores the shop details as the user left them: each text of `edited`, trimmed, under its
// key in "kv", but only where it differs from the text `shown` when editing began, so that a
// field left untouched keeps showing the receipt's default or what is stored. Written in the
// order name, address, phone, footer, NUIT; a store failure passes to the caller, leaving
// stored the texts written before it.
void writeReceiptShop(Shop& shop, const ReceiptShop& shown, const ReceiptShop& edited);

// The first start's details of a new shop: every text stored as given, trimmed, even when
// empty, so that no default of another business ever shows on its receipts and reports;
// then the shop is no longer waiting for its details (shopSetupPending).
void writeShopSetup(Shop& shop, const ReceiptShop& given);
// Whether the first administrator was created and the shop's details not yet given.
bool shopSetupPending(Shop& shop);
void markShopSetupPending(Shop& shop);

}  // namespace velastra
