#include "product_form.h"

#include <cmath>

#include "products/products_repo.h"

namespace velastra {
namespace {

bool isDecimalText(const QString& text) {
    qsizetype digits = 0;
    qsizetype points = 0;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
        } else if (c == QLatin1Char('.')) {
            ++points;
        } else {
            return false;
        }
    }
    return digits > 0 && points <= 1;
}

QString priceText(const Record& product, const char* field) {
    const Value* value = product.get(field);
    if (value == nullptr || !value->isNumber()) {
        return {};
    }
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
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    if (!isDecimalText(number)) {
        return 0.0;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

std::optional<ProductInput> readProductForm(const ProductFields& fields) {
    ProductInput input;
    input.name = fields.name.trimmed();
    input.stock = readWholeField(fields.stock);
    input.priceUnit = readPriceField(fields.priceUnit);
    input.priceBox = readPriceField(fields.priceBox);
    input.unitsPerBox = readWholeField(fields.unitsPerBox);
    if (input.name.isEmpty() || !(input.priceUnit > 0.0) || !fields.expiry) {
        return std::nullopt;
    }
    input.expiry = *fields.expiry;
    return input;
}

ProductFields fieldsOf(const std::optional<Record>& product) {
    if (!product) {
        return ProductFields{{}, QStringLiteral("0"), {}, {}, {}, std::nullopt};
    }
    return ProductFields{
        fieldText(*product, "name"),        wholeText(*product, "stock"),
        priceText(*product, "priceUnit"),   priceText(*product, "priceBox"),
        wholeText(*product, "unitsPerBox"), ProductsRepo::parseDate(fieldText(*product, "expiry")),
    };
}

}  // namespace velastra
