// Sells without end from a data directory until it is killed: the victim of the crash test.
//
//   crash_sale_loop <dataDir> [sales|compact]
//
// Opens the store the way start-up does, makes sure that a user is signed in and that the
// shop's products exist, then completes one sale after another through SaleCompletion, as the
// till does. Each completed sale is reported on standard output as "<receiptNo> <saleId>"
// once finishSale() has returned, so every reported sale has been stored, taken off the
// stock and logged; now and then a delivery adds to a product's stock. In compact mode every sale
// is followed by a large rewrite of a product and explicit compactions of the products and settings
// boxes.

#include <QDate>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <optional>
#include <random>
#include <string>

#include "accounts/auth.h"
#include "common/box_names.h"
#include "common/labels.h"
#include "common/shop.h"
#include "crash_shop.h"
#include "products/products_repo.h"
#include "shell/startup.h"
#include "till/cart.h"
#include "till/sale_completion.h"

namespace velastra::crash {
namespace {

// A loop that outlives its killer (a crashed test) stops by itself.
constexpr qint64 kLifetimeMs = 60'000;

QString signedInUserId(Shop& shop) {
    const auto user = Auth::currentUser(shop);
    return user ? fieldText(*user, userfield::kId) : QString();
}

void signIn(Shop& shop) {
    if (!Auth::hasAnyUser(shop)) {
        Auth::createFirstAdmin(shop, QStringLiteral("Operadora de Caixa"),
                               QStringLiteral("segredo1"), QStringLiteral("caixa1"));
    }
    if (signedInUserId(shop).isEmpty()) {
        Auth::setCurrentUser(shop, fieldText(Auth::listUsers(shop).front(), userfield::kId));
    }
}

std::optional<QString> productNamed(Shop& shop, const QString& name) {
    for (const Record& product : ProductsRepo::list(shop)) {
        if (fieldText(product, "name") == name) {
            return fieldText(product, "id");
        }
    }
    return std::nullopt;
}

QString ensureProduct(Shop& shop, const QString& name, qint64 stock, const QString& userId) {
    if (auto id = productNamed(shop, name)) {
        return *id;
    }
    return ProductsRepo::create(shop, name, stock, QDate(2030, 12, 31), kPriceUnit, kPriceBox,
                                kUnitsPerBox, userId);
}

// One to three products in a random order, each by the unit, by the box or both, paid by
// a random method; cash is given a little more than the total.
void fillCart(Cart& cart, const std::vector<QString>& productIds, std::mt19937& rng) {
    std::vector<QString> chosen = productIds;
    std::shuffle(chosen.begin(), chosen.end(), rng);
    chosen.resize(std::uniform_int_distribution<std::size_t>(1, chosen.size())(rng));
    for (const QString& id : chosen) {
        const int kind = std::uniform_int_distribution<int>(0, 2)(rng);
        const int times = std::uniform_int_distribution<int>(1, 3)(rng);
        for (int i = 0; i < times; ++i) {
            if (kind != 1) {
                cart.addToCart(*cart.product(id), false);
            }
            if (kind != 0) {
                cart.addToCart(*cart.product(id), true);
            }
        }
    }
    const auto& method = kPaymentMethods[std::uniform_int_distribution<std::size_t>(0, 3)(rng)];
    cart.choosePayment(QString::fromLatin1(method.code));
    if (cart.payment() == QLatin1String(kPaymentCash)) {
        cart.setReceivedText(QString::number(cart.total() + 50.0, 'f', 2));
    }
}

// Leaves the products box with a large obsolete entry and the settings box with the old
// receipt counter, then compacts both, so that kills keep landing inside compactions.
void churn(Shop& shop, const QString& ballastId, std::mt19937& rng) {
    const auto size = std::uniform_int_distribution<qsizetype>(256 * 1024, 1536 * 1024)(rng);
    Record changes;
    changes.set(kBallastField, textValue(QString(size, QLatin1Char('x'))));
    ProductsRepo::update(shop, ballastId, changes);
    for (const char* box : {boxes::kProducts, boxes::kKv}) {
        std::cerr << kCompactingMarker << box << std::endl;
        shop.box(box)->compact();
        std::cerr << kCompactedMarker << box << std::endl;
    }
}

int run(const QString& directory, bool compactMode) {
    Shop shop(directory);
    openStore(shop);
    std::cerr << kOpenedMarker << std::endl;
    signIn(shop);
    const QString userId = signedInUserId(shop);
    std::vector<QString> productIds;
    for (const char* name : kProductNames) {
        productIds.push_back(ensureProduct(shop, QString::fromUtf8(name), kInitialStock, userId));
    }
    const QString ballastId =
        compactMode ? ensureProduct(shop, QString::fromUtf8(kBallastName), 0, userId) : QString();

    Cart cart;
    cart.setProducts(ProductsRepo::list(shop));
    std::optional<Record> printed;
    SaleCompletion completion(
        shop, cart,
        [&printed](const Record& sale) {
            printed = sale;
            return QString();
        },
        [&shop] { return signedInUserId(shop); });

    std::mt19937 rng(std::random_device{}());
    QElapsedTimer alive;
    alive.start();
    while (alive.elapsed() < kLifetimeMs) {
        fillCart(cart, productIds, rng);
        printed.reset();
        const SaleOutcome outcome = completion.finishSale();
        if (!outcome.completed || !printed) {
            std::cerr << "Sale not completed: " << ss(outcome.messages.join(QLatin1Char('|')))
                      << std::endl;
            return 2;
        }
        std::cout << fieldWhole(*printed, "receiptNo", -1) << ' ' << ss(fieldText(*printed, "id"))
                  << std::endl;
        if (compactMode) {
            churn(shop, ballastId, rng);
        } else if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
            // Now and then a delivery, whose stock and movement are two writes as well.
            const QString& productId = productIds[std::uniform_int_distribution<std::size_t>(
                0, productIds.size() - 1)(rng)];
            // Most deliveries name one of a few lots, so that sales take units lot by lot.
            Delivery delivery;
            if (const int lot = std::uniform_int_distribution<int>(0, 3)(rng); lot < 3) {
                delivery.lot = QStringLiteral("L-%1").arg(lot);
                delivery.expiry = QDate(2029 + lot, 6, 30);
                delivery.unitCost = 2.5 + lot;
            }
            ProductsRepo::adjustStock(shop, productId,
                                      std::uniform_int_distribution<int>(1, 20)(rng),
                                      QStringLiteral("Compra"), userId, delivery);
        }
    }
    return 0;
}

}  // namespace
}  // namespace velastra::crash

int main(int argc, char** argv) {
    using velastra::crash::kModeCompact;
    using velastra::crash::kModeSales;
    const char* mode = argc == 3 ? argv[2] : kModeSales;
    if (argc < 2 || argc > 3 ||
        (std::strcmp(mode, kModeSales) != 0 && std::strcmp(mode, kModeCompact) != 0)) {
        std::cerr << "usage: crash_sale_loop <dataDir> [sales|compact]\n";
        return 64;
    }
    const bool compactMode = std::strcmp(mode, kModeCompact) == 0;
    try {
        return velastra::crash::run(QString::fromLocal8Bit(argv[1]), compactMode);
    } catch (const std::exception& error) {
        std::cerr << "Sale loop failed: " << error.what() << std::endl;
        return 1;
    }
}
