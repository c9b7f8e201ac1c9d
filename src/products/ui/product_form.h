#pragma once

#include <QDate>
#include <QString>

#include <optional>

#include "common/record_access.h"

namespace velastra {

inline constexpr const char* kProductRefused = "Preencha Nome, Preço da Unidade e Validade.";

// The product dialog's fields as typed, and the chosen expiry date.
struct ProductFields {
    QString name;
    QString stock;
    QString priceUnit;
    QString priceBox;
    QString unitsPerBox;
    std::optional<QDate> expiry;
};

// A product ready for ProductsRepo::create or update.
struct ProductInput {
    QString name;
    qint64 stock = 0;
    double priceUnit = 0.0;
    double priceBox = 0.0;
    qint64 unitsPerBox = 0;
    QDate expiry;
};

// The trimmed text as a whole number; 0 when it does not read as one.
qint64 readWholeField(const QString& text);
// The trimmed text with every "," made "." as a decimal number of digits with at most one
// point ("12.", ".5"); 0 when it does not read as one ("1.2.3").
double readPriceField(const QString& text);

// The fields read as above, or nothing when they must be refused with kProductRefused: an
// empty trimmed name, a unit price that is not above 0, or no expiry date.
std::optional<ProductInput> readProductForm(const ProductFields& fields);

// What the dialog shows for a stored product: its fields as text, prices with two decimals
// (25 shows as 25.00), a missing field as the empty text; a new product's stock is "0".
ProductFields fieldsOf(const std::optional<Record>& product);

}  // namespace velastra
