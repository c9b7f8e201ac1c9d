/*
 * Turns one stored sale into the plain values that a receipt shows, so that the layout code never
 * has to read the store. receiptContent gathers the shop's texts, the cashier's name and the
 * sale's own fields, and qrText later derives the QR text from the gathered values. Because the
 * shop's texts and the name are looked up at that moment, a reprint of an old sale shows the
 * details in force today.
 */
#include "receipt_content.h"

#include "common/box_names.h"
#include "common/clock.h"
#include "common/labels.h"
#include "common/payment_ref.h"
#include "common/shop.h"
#include "common/utils.h"
#include "common/voided_sale.h"
#include "documents/maker_contact.h"
#include "documents/shop_settings.h"
#include "store/settings_keys.h"

namespace velastra {
namespace {

// The shop that the till was made for; the QR code names it whatever the configured name.
const QString kDefaultShopName = QStringLiteral("Farmácia Tovane, E.I");

// A missing "items", or one that is not a list, gives no lines, and an element that is not a map
// is skipped, so one damaged entry does not stop the receipt. The sale's total is read from its
// own field, not summed from these lines, so a skipped line does not lower it.
std::vector<ReceiptItem> itemsOf(const Record& sale) {
    std::vector<ReceiptItem> items;
    const Value* list = sale.get("items");
    if (list == nullptr || !list->isList()) {
        return items;
    }
    for (const Value& element : list->list()) {
        if (!element.isMap()) {
            continue;
        }
        const Record& stored = element.map();
        ReceiptItem item;
        item.name = fieldText(stored, "name");
        item.qty = fieldWhole(stored, "qty", 0);
        item.price = fieldReal(stored, "price", 0.0);
        const Value* lineTotal = stored.get("lineTotal");
        // A stored number wins even where it differs from quantity times price. Without one, a
        // quantity of 3 at 2.50 gives 7.50.
        item.lineTotal = lineTotal != nullptr && lineTotal->isNumber()
                             ? lineTotal->toDouble()
                             : static_cast<double>(item.qty) * item.price;
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

QString cashierName(const Shop& shop, const QString& userId) {
    const auto user = asRecord(shop.box(boxes::kUsers)->read(ss(userId)));
    return user ? fieldText(*user, "name") : QString();
}

QString ReceiptContent::qrText() const {
    return QStringList{
        kDefaultShopName,
        QStringLiteral("Nº: 846129050"),
        QStringLiteral("Recibo: R") + receiptNo,
        QStringLiteral("Powered by Orvalis — ") + QLatin1String(maker::kWebDomain),
        QLatin1String(maker::kPhone) + QStringLiteral(" • ") + QLatin1String(maker::kEmail),
    }
        .join(QLatin1Char('\n'));
}

ReceiptContent receiptContent(Shop& shop, const Record& sale) {
    ReceiptContent content;
    // Read before the sale's fields, so a shop setting that is not a text ends the work here.
    const ReceiptShop texts = readReceiptShop(shop);
    content.shopName = texts.name;
    content.shopAddress = texts.address;
    content.shopPhone = texts.phone;
    content.shopNuit = texts.nuit;
    content.footer = texts.footer;
    content.cashierName = cashierName(shop, fieldText(sale, "userId"));
    content.items = itemsOf(sale);
    content.total = fieldReal(sale, "total");
    content.received = fieldReal(sale, "received");
    content.change = fieldReal(sale, "change");
    content.receiptNo = receiptLabel(sale);
    content.date = Utils::parseTimestamp(fieldText(sale, "date"));
    // With the fallback, two printings of the same sale can carry different times.
    if (!content.date.isValid()) {
        content.date = clock::now();
    }
    content.paymentLabel = paymentLabel(fieldText(sale, "paymentMethod"));
    content.paymentRef = paymentRefOf(sale);
    content.voided = isVoided(sale);
    return content;
}

}  // namespace velastra
