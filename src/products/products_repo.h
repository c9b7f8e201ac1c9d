#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "cloud/cloud.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "products/lots.h"

namespace velastra {

// The longest product name the catalogue takes in, in UTF-16 units: longer names are cut at
// import and refused by the product dialog, so that the screens stay quick to draw and search.
inline constexpr qsizetype kMaxProductNameLength = 200;

// The optional barcode field of a product, written after the other fields and only when set,
// so that a product without one is stored as before.
inline constexpr const char* kBarcodeField = "barcode";

// Whether `code` is a barcode the catalogue takes: 4 to 32 ASCII letters or digits.
bool isBarcodeText(const QString& code);

// The product catalogue over the box "products", and the only way in which stock changes.
// Every operation works on the open box; a store failure passes to the caller as StoreError,
// a refusal is a RepoError carrying the user's sentence. Each write is then mirrored; a
// failure of the mirror goes to the console only.
class ProductsRepo final {
public:
    ProductsRepo() = delete;

    // Copies of every product record (other values are skipped), ascending by the lower-cased
    // name compared code unit by code unit, so "Ácido" sorts after "Zinco".
    static std::vector<Record> list(Shop& shop);
    // A fresh copy of the product stored under `id`, or nothing.
    static std::optional<Record> get(Shop& shop, const QString& id);

    // Stores a new product and gives its id. The name is stored trimmed, prices as reals and
    // stock and units per box as whole numbers. An initial stock above 0 is logged as
    // "Entrada Inicial" by `userId`, with what `delivery` says of it (its lot then expires
    // with the product). Nothing is checked but a non-empty barcode, which is refused as
    // checkBarcode() says; the screens validate the rest first.
    static QString create(Shop& shop, const QString& name, qint64 initialStock, const QDate& expiry,
                          double priceUnit, double priceBox, qint64 unitsPerBox,
                          const QString& userId, const QString& barcode = QString(),
                          const Delivery& delivery = Delivery());

    // Stores one product per name in a single write, each as create() would store it with
    // initial stock 0, prices 0.0 and 0 units per box; gives their ids in the same order.
    // With no stock no movement is logged. Either every product of the call is stored or none.
    static QStringList createMany(Shop& shop, const QStringList& names, const QDate& expiry);

    // Writes every field of `changes` over the stored record and renews updatedAt. Refuses
    // with "Produto não encontrado." when there is no record, and refuses a `stock` that is
    // not numerically equal to the stored one (5 and 5.0 are equal); a refusal stores nothing.
    // A `barcode` change is checked as checkBarcode() says; an empty one removes the field.
    // For a product with lots of its own, a changed `expiry` is its unnamed lot's (lots.h),
    // and the product's stays the earliest of its lots.
    static void update(Shop& shop, const QString& id, const Record& changes);

    // Refuses a barcode that is not 4 to 32 letters or digits, or that another product than
    // `ownerId` already carries ("Código de barras já usado por " + its name + ".").
    static void checkBarcode(Shop& shop, const QString& barcode,
                             const QString& ownerId = QString());
    // The product carrying the barcode, or nothing.
    static std::optional<Record> findByBarcode(Shop& shop, const QString& barcode);

    // Adds `change` to the stock with a floor at 0, renews updatedAt and, when the stock
    // changed, logs the change made (the floor may make it smaller than the one asked for), so
    // that a product's stock is always the sum of its movements. Refuses a missing product
    // with "Produto não encontrado.". When the log write fails the new stock stays and the
    // failure reaches the caller.
    // Units added go to the lot `delivery` names (the unnamed one without a lot number), and
    // the movement keeps what it says; units taken come out of the lots first expired first
    // (lots.h). A product keeps lots of its own from its first named lot or cost on.
    static void adjustStock(Shop& shop, const QString& id, qint64 change, const QString& reason,
                            const QString& userId, const Delivery& delivery = Delivery());
    // Takes the units of each of `lots` (positive) out of those lots, as adjustStock does.
    static void takeFromLots(Shop& shop, const QString& id, const std::vector<LotUnits>& lots,
                             const QString& reason, const QString& userId);

    // The stock after adding `change` to `stock`, with the floor at 0 that adjustStock keeps.
    static qint64 stockAfter(qint64 stock, qint64 change);
    // One step of a planned stock change (see till/stock_journal.h): stores `stock` as the
    // product's stock (renewing updatedAt) unless `onlyLog`, then logs `change` under the
    // given movement id. Refuses a missing product with "Produto não encontrado.".
    // `lots` are the signed units the step moves lot by lot (none for a product without lots
    // of its own); the movement keeps them.
    static void applyStockStep(Shop& shop, const QString& id, qint64 stock, qint64 change,
                               const QString& reason, const QString& userId,
                               const QString& movementId, bool onlyLog = false,
                               const std::vector<LotUnits>& lots = {});

    // Removes the product; a missing id is no error. Its movements stay in the log.
    static void remove(Shop& shop, const QString& id);

    // Reads a stored expiry "year-month-day". Parts out of range roll over as the calendar
    // does (2025-02-30 is 2 March 2025) and one-digit parts are accepted. Nothing for an
    // empty text, for anything but three parts of ASCII digits, and for a date outside the
    // years 1 to 9999.
    static std::optional<QDate> parseDate(const QString& text);

private:
    static void _changeStock(Shop& shop, const QString& id, qint64 change, const QString& reason,
                             const QString& userId, const Delivery& delivery,
                             const std::vector<LotUnits>& lots);
    static QString _rand();
    static QString _newId();
    static CloudCollection _firestoreProducts();
};

}  // namespace velastra
