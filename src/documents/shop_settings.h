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
};

// Throws std::runtime_error when a stored value is not a text.
ReceiptShop readReceiptShop(Shop& shop);
// What the shop details dialog starts with: as readReceiptShop, but a stored value that is
// not a text, which saving the dialog replaces, shows the default instead of failing.
ReceiptShop receiptShopForEditing(Shop& shop);

}  // namespace velastra
