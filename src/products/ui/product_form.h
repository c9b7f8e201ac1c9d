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
    QString barcode;  // optional
    // A new product's initial stock: its lot and what a unit cost; optional.
    QString lot;
    QString unitCost;
};

// A product ready for ProductsRepo::create or update.
struct ProductInput {
    QString name;
    qint64 stock = 0;
    double priceUnit = 0.0;
    double priceBox = 0.0;
    qint64 unitsPerBox = 0;
    QDate expiry;
    QString barcode;  // trimmed; empty when none
    QString lot;      // trimmed; empty when none
    std::optional<double> unitCost;
};

// The trimmed text as a whole number; 0 when it does not read as one.
qint64 readWholeField(const QString& text);
// The trimmed text as a decimal number whose cents a comma or a point marks ("12.", ".5",
// "17,85"); 0 when it does not read as one.
double readPriceField(const QString& text);

// The dialog read: the product to store, or the sentence that refuses it.
struct ProductReading {
    std::optional<ProductInput> input;
    QString refusal;  // set when there is no input
};

// The fields read as above. A price with two decimal marks ("1.250,00") is refused with
// money::twoSeparatorsMessage rather than read as some other number; an empty trimmed name,
// a unit price that is not above 0.00, or no expiry date are refused with kProductRefused; a
// unit cost as readTypedCost refuses it.
ProductReading readProductForm(const ProductFields& fields);

// What the dialog shows for a stored product: its fields as text, prices with two decimals
// (25 shows as 25.00), a missing field as the empty text; a new product's stock is "0".
ProductFields fieldsOf(const std::optional<Record>& product);

}  // namespace velastra
