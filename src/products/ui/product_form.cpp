/*
 * Converts between a product record, the text shown in the dialog, and the values to store.
 * fieldsOf goes from record to text; readProductForm goes from typed text to either a ProductInput
 * or a refusal sentence, stopping at the first check that fails. The field readers return 0 for
 * unreadable text, so they never refuse anything themselves: what is not checked in
 * readProductForm is stored as 0.
 */
#include "product_form.h"

#include "common/money.h"

#include "products/delivery_form.h"
#include "products/products_repo.h"

namespace velastra {
namespace {

QString priceText(const Record& product, const char* field) {
    const Value* value = product.get(field);
    if (value == nullptr || !value->isNumber()) {
        return {};
    }
    // A fixed two decimals with a point, whatever the locale: 17.5 becomes "17.50".
    return QString::number(value->toDouble(), 'f', 2);
}

QString wholeText(const Record& product, const char* field) {
    const Value* value = product.get(field);
    return value == nullptr || value->isNull() ? QString() : fieldText(product, field);
}

}  // namespace

qint64 readWholeField(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

double readPriceField(const QString& text) {
    const money::TypedAmount amount = money::readTypedAmount(text);
    return amount.isValid() ? amount.value : 0.0;
}

ProductReading readProductForm(const ProductFields& fields) {
    // Tested on the raw text, since readPriceField returns a bare number and cannot tell why an
    // amount failed.
    for (const QString* price : {&fields.priceUnit, &fields.priceBox}) {
        if (money::readTypedAmount(*price).status == money::TypedAmount::Status::TwoSeparators) {
            return {std::nullopt, money::twoSeparatorsMessage(*price)};
        }
    }
    ProductInput input;
    input.name = fields.name.trimmed();
    input.stock = readWholeField(fields.stock);
    input.priceUnit = readPriceField(fields.priceUnit);
    input.priceBox = readPriceField(fields.priceBox);
    input.unitsPerBox = readWholeField(fields.unitsPerBox);
    // An unreadable unit price arrives here as 0.0 and is refused along with zero and negative
    // ones. The expiry test also protects the dereference below.
    if (input.name.isEmpty() || money::toCents(input.priceUnit) <= 0 || !fields.expiry) {
        return {std::nullopt, QString::fromUtf8(kProductRefused)};
    }
    input.expiry = *fields.expiry;
    input.barcode = fields.barcode.trimmed();
    input.lot = fields.lot.trimmed();
    const CostReading cost = readTypedCost(fields.unitCost);
    if (!cost.refusal.isEmpty()) {
        return {std::nullopt, cost.refusal};
    }
    input.unitCost = cost.cost;
    return {input, QString()};
}

ProductFields fieldsOf(const std::optional<Record>& product) {
    if (!product) {
        return ProductFields{{}, QStringLiteral("0"), {}, {}, {}, std::nullopt, {}, {}, {}};
    }
    // The values follow the member order of ProductFields.
    return ProductFields{
        fieldText(*product, "name"),
        wholeText(*product, "stock"),
        priceText(*product, "priceUnit"),
        priceText(*product, "priceBox"),
        wholeText(*product, "unitsPerBox"),
        ProductsRepo::parseDate(fieldText(*product, "expiry")),
        fieldText(*product, kBarcodeField),
        {},
        {},
    };
}

}  // namespace velastra
