#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

#include "common/labels.h"
#include "common/record_access.h"

namespace velastra {

// What a box line adds to the product's name.
inline constexpr const char* kBoxLineSuffix = " (Caixa)";

// One line of the cart: one product sold either by the unit or by the box.
struct CartLine {
    QString productId;
    QString name;        // a box line ends in " (Caixa)"
    double price = 0.0;  // of one item, taken when the line was created
    qint64 qty = 1;      // items on the line: units, or boxes
    bool isBox = false;
    qint64 unitsPerItem = 1;  // stock units taken by one item

    QString key() const;
};

// What is being sold: the lines in the order they were added, the payment method and the
// amount typed. A copy is a snapshot that later changes of the cart leave alone.
struct CartContents {
    std::vector<CartLine> lines;
    QString payment = QString::fromLatin1(kPaymentCash);
    QString receivedText;
    QString paymentRef;  // as typed; stored only for a method that takes one

    // Sum of price × qty over the lines, at full precision.
    double total() const;
    // The typed amount, a comma or a point marking the cents; 0 when it does not read as one
    // amount.
    double received() const;
    // Change for cash: received − total at the cents shown, when positive; 0 for the other
    // methods.
    double change() const;
};

// The till's cart, its payment choice and the amounts of the payment pane. It lives only in
// memory and keeps every line within the stock of the product list it was given: the units
// of a product's unit line and box line together never exceed its stock.
class Cart final {
public:
    // The product's id followed by "_unit" or "_box".
    static QString lineKey(const QString& productId, bool isBox);
    // Whether the product has a box price and a box size, so that it may be sold by the box.
    static bool canSellBox(const Record& product);

    // Replaces the product list that stock is counted against (as listed by ProductsRepo).
    void setProducts(std::vector<Record> products);
    // Puts a fresh copy of one product in the place of the one with its id; false when the
    // list holds no product with that id. Its name and barcode must be unchanged.
    bool replaceProduct(Record product);
    const std::vector<Record>& products() const { return _products; }
    // The first product with that id, or nullptr.
    const Record* product(const QString& productId) const;
    // The products carrying that barcode, in list order: none, one, or more when the codes
    // were written by hand or by an older program. Found without going through the list.
    std::vector<const Record*> productsByBarcode(const QString& barcode) const;

    // Units of the product held by its unit line and its box line together.
    qint64 unitsInCart(const QString& productId) const;
    // The product's stock less the units in the cart; zero or negative when none is left.
    qint64 stockLeft(const Record& product) const;

    // Adds one unit or one box of the product. Returns the refusal to show when the stock
    // left cannot cover it; the cart is then unchanged.
    std::optional<QString> addToCart(const Record& product, bool isBox);
    // Adds one item to the line; returns the refusal when the stock left cannot cover it.
    std::optional<QString> inc1(const QString& key);
    // Takes one item off the line, removing the line at quantity 1. Checks no stock.
    void dec1(const QString& key);
    // Sets the line's quantity as typed: 0 removes the line; more items than the stock left
    // can cover are refused with the refusal of inc1 and change nothing.
    std::optional<QString> setQty(const QString& key, qint64 qty);
    // Removes the line whatever its quantity.
    void remove(const QString& key);
    // Empties the cart, the amount received and the payment's reference; the payment method
    // stays.
    void clearCart();

    const CartContents& contents() const { return _contents; }
    const std::vector<CartLine>& lines() const { return _contents.lines; }
    const CartLine* line(const QString& key) const;
    bool isEmpty() const { return _contents.lines.empty(); }

    const QString& payment() const { return _contents.payment; }
    // The drop-down's choice: cash empties the amount received; with another method the
    // amount is the total, and follows it as the cart changes.
    void choosePayment(const QString& code);
    const QString& receivedText() const { return _contents.receivedText; }
    void setReceivedText(const QString& text) { _contents.receivedText = text; }
    // The payment's reference as typed, for card and mobile money; emptied with the cart.
    const QString& paymentRef() const { return _contents.paymentRef; }
    void setPaymentRef(const QString& text) { _contents.paymentRef = text; }

    double total() const { return _contents.total(); }
    double received() const { return _contents.received(); }
    double change() const { return _contents.change(); }
    // The total as typed into the amount field: two decimals and a point, no currency.
    QString totalAsAmountText() const { return amountText(total()); }
    static QString amountText(double amount);

    // Reads a typed amount (see money::readTypedAmount); 0 when it does not read as one.
    static double parseReceived(const QString& text);

private:
    CartLine* findLine(const QString& key);
    // With a method other than cash the amount field shows the total of the cart.
    void followTotal();

    std::vector<Record> _products;
    QHash<QString, qsizetype> _productIndex;       // id -> position of its first product
    QMultiHash<QString, qsizetype> _barcodeIndex;  // barcode -> positions of its products
    CartContents _contents;
};

}  // namespace velastra
