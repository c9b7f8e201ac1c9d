/*
 * Holds the lines being sold and checks them against a product list kept in memory, which two
 * hashes index by position, one by id and one by barcode. Adding, increasing or retyping a
 * quantity works out the stock left before it touches a line, so a refusal leaves the cart as it
 * was. Each change of a line then ends in followTotal, which keeps the amount received in step
 * with the total for methods other than cash. Product pointers handed out point into the list and
 * last only until setProducts replaces it.
 */
#include "cart.h"

#include <algorithm>

#include "common/money.h"
#include "products/products_repo.h"

namespace velastra {
namespace {

qint64 boxSize(const Record& product) {
    return fieldWhole(product, "unitsPerBox", 1);
}

}  // namespace

QString CartLine::key() const {
    return Cart::lineKey(productId, isBox);
}

QString Cart::lineKey(const QString& productId, bool isBox) {
    return productId + (isBox ? QStringLiteral("_box") : QStringLiteral("_unit"));
}

bool Cart::canSellBox(const Record& product) {
    // A missing box size counts as 0 here but as 1 in boxSize, so a product without one is not
    // offered by the box. The price is tested in cents, so one that comes to zero cents does not
    // count.
    return money::toCents(fieldReal(product, "priceBox")) > 0 &&
           fieldWhole(product, "unitsPerBox", 0) > 0;
}

void Cart::setProducts(std::vector<Record> products) {
    _products = std::move(products);
    _productIndex.clear();
    _barcodeIndex.clear();
    _productIndex.reserve(static_cast<qsizetype>(_products.size()));
    for (std::size_t i = 0; i < _products.size(); ++i) {
        const auto position = static_cast<qsizetype>(i);
        // The first product of an id wins, as a search from the front would find it.
        _productIndex.insert(fieldText(_products[i], "id"), position);
        // Products without barcode text stay out, or looking up an empty code would return them
        // all.
        if (const Value* barcode = _products[i].get(kBarcodeField);
            barcode != nullptr && barcode->isText() && !barcode->text().empty()) {
            _barcodeIndex.insert(qs(barcode->text()), position);
        }
    }
}

bool Cart::replaceProduct(Record product) {
    const auto it = _productIndex.constFind(fieldText(product, "id"));
    if (it == _productIndex.cend()) {
        return false;
    }
    // The position does not change, so the indexes are not rebuilt; a different barcode here would
    // still be found under the old one.
    _products[static_cast<std::size_t>(*it)] = std::move(product);
    return true;
}

std::vector<const Record*> Cart::productsByBarcode(const QString& barcode) const {
    QList<qsizetype> positions = _barcodeIndex.values(barcode);
    // The hash gives its values in no list order, so the positions are sorted to restore it.
    std::sort(positions.begin(), positions.end());
    std::vector<const Record*> found;
    found.reserve(static_cast<std::size_t>(positions.size()));
    for (const qsizetype position : positions) {
        found.push_back(&_products[static_cast<std::size_t>(position)]);
    }
    return found;
}

const Record* Cart::product(const QString& productId) const {
    const auto it = _productIndex.constFind(productId);
    return it == _productIndex.cend() ? nullptr : &_products[static_cast<std::size_t>(*it)];
}

qint64 Cart::unitsInCart(const QString& productId) const {
    const Record* found = product(productId);
    if (found == nullptr) {
        return 0;
    }
    const CartLine* unitLine = line(lineKey(productId, false));
    const CartLine* boxLine = line(lineKey(productId, true));
    // A unit line of 3 and a box line of 2 with 12 units per box give 3 + 12 × 2 = 27.
    return (unitLine ? unitLine->qty : 0) + boxSize(*found) * (boxLine ? boxLine->qty : 0);
}

qint64 Cart::stockLeft(const Record& product) const {
    return fieldWhole(product, "stock", 0) - unitsInCart(fieldText(product, "id"));
}

std::optional<QString> Cart::addToCart(const Record& product, bool isBox) {
    const qint64 unitsPerItem = isBox ? boxSize(product) : 1;
    const qint64 left = stockLeft(product);
    const QString name = fieldText(product, "name");
    // With stock 30, one box of 12 and 7 loose units in the cart, 11 are left: another box is
    // refused, another unit is accepted.
    if (left < unitsPerItem) {
        // Joined, not arg()-chained: a name may itself hold "%1".
        return QStringLiteral("Stock insuficiente para \"") + name + QStringLiteral("\". Restam ") +
               QString::number(left) + QStringLiteral(" unidades.");
    }
    const QString productId = fieldText(product, "id");
    // A line that exists only grows: it keeps the name and price it was created with, even if the
    // product's price has changed since.
    if (CartLine* existing = findLine(lineKey(productId, isBox))) {
        ++existing->qty;
        followTotal();
        return std::nullopt;
    }
    CartLine added;
    added.productId = productId;
    added.name = isBox ? name + QLatin1String(kBoxLineSuffix) : name;
    added.price = fieldReal(product, isBox ? "priceBox" : "priceUnit");
    added.qty = 1;
    added.isBox = isBox;
    added.unitsPerItem = unitsPerItem;
    _contents.lines.push_back(std::move(added));
    followTotal();
    return std::nullopt;
}

std::optional<QString> Cart::inc1(const QString& key) {
    CartLine* target = findLine(key);
    if (target == nullptr) {
        return std::nullopt;
    }
    const Record* found = product(target->productId);
    // A line whose product has left the list has no stock to grow into.
    const qint64 left = found ? stockLeft(*found) : 0;
    if (left < target->unitsPerItem) {
        return QStringLiteral("Stock insuficiente.");
    }
    ++target->qty;
    followTotal();
    return std::nullopt;
}

void Cart::dec1(const QString& key) {
    CartLine* target = findLine(key);
    if (target == nullptr) {
        return;
    }
    if (target->qty - 1 <= 0) {
        remove(key);
    } else {
        --target->qty;
        followTotal();
    }
}

std::optional<QString> Cart::setQty(const QString& key, qint64 qty) {
    CartLine* target = findLine(key);
    if (target == nullptr) {
        return std::nullopt;
    }
    if (qty <= 0) {
        remove(key);
        return std::nullopt;
    }
    const Record* found = product(target->productId);
    // The line's own units are free to be counted again at the new quantity.
    const qint64 available = (found ? stockLeft(*found) : 0) + target->qty * target->unitsPerItem;
    // Dividing avoids the overflow that multiplying a huge typed quantity could cause, and the
    // floor of 1 avoids dividing by zero. With stock 30, 5 loose units and one box of 12, 13 are
    // left and 25 available, so 2 boxes pass and 3 are refused.
    if (qty > available / std::max<qint64>(target->unitsPerItem, 1)) {
        return QStringLiteral("Stock insuficiente.");
    }
    target->qty = qty;
    followTotal();
    return std::nullopt;
}

void Cart::remove(const QString& key) {
    std::erase_if(_contents.lines, [&](const CartLine& l) { return l.key() == key; });
    followTotal();
}

void Cart::clearCart() {
    _contents.lines.clear();
    _contents.receivedText.clear();
    _contents.paymentRef.clear();
}

void Cart::followTotal() {
    // A cash amount is what the user typed and is not overwritten. For the other methods an empty
    // cart gives an empty field rather than "0.00".
    if (_contents.payment != QLatin1String(kPaymentCash)) {
        _contents.receivedText = isEmpty() ? QString() : totalAsAmountText();
    }
}

const CartLine* Cart::line(const QString& key) const {
    const auto it = std::find_if(_contents.lines.begin(), _contents.lines.end(),
                                 [&](const CartLine& l) { return l.key() == key; });
    return it == _contents.lines.end() ? nullptr : &*it;
}

CartLine* Cart::findLine(const QString& key) {
    // The search is written once, in line(), and the const is dropped again because this cart is
    // not const. The pointer lasts only until lines are added or removed.
    return const_cast<CartLine*>(std::as_const(*this).line(key));
}

void Cart::choosePayment(const QString& code) {
    _contents.payment = code.isEmpty() ? QString::fromLatin1(kPaymentCash) : code;
    if (_contents.payment == QLatin1String(kPaymentCash)) {
        // The text may still be the total filled in for another method, which says nothing of the
        // cash handed over.
        _contents.receivedText.clear();
    } else {
        followTotal();
    }
}

double CartContents::total() const {
    double sum = 0.0;
    for (const CartLine& l : lines) {
        sum += l.price * static_cast<double>(l.qty);
    }
    return sum;
}

double Cart::parseReceived(const QString& text) {
    const money::TypedAmount amount = money::readTypedAmount(text);
    return amount.isValid() ? amount.value : 0.0;
}

double CartContents::received() const {
    return Cart::parseReceived(receivedText);
}

double CartContents::change() const {
    if (payment != QLatin1String(kPaymentCash)) {
        return 0.0;
    }
    // In cents, so that the exact amount shown as the total gives no change, never -0.00.
    const qint64 difference = money::toCents(received()) - money::toCents(total());
    // Receiving 20.00 for 17.35 gives 2000 - 1735 = 265 cents, so 2.65; an amount short of the
    // total gives 0, not a negative change.
    return difference > 0 ? money::fromCents(difference) : 0.0;
}

QString Cart::amountText(double amount) {
    // Goes through cents first, so the text agrees with the amounts compared in change().
    // QString::number writes a point whatever the locale.
    return QString::number(money::fromCents(money::toCents(amount)), 'f', 2);
}

}  // namespace velastra
