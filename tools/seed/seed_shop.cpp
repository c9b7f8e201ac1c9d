/*
 * Fills a shop by living through its days: users and products come first, then each day brings a
 * morning restock, sales spread over the opening hours and sometimes an expense. The writes go
 * through the program's own repositories, cart and sale completion, under a clock that the seeder
 * sets before each step. The seeder keeps its own copy of the products and must update their stock
 * after every delivery and sale, because later picks and restocks read that copy. Syncs are put
 * off until all boxes are closed.
 */
#include "seed_shop.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "accounts/auth.h"
#include "common/box_names.h"
#include "common/clock.h"
#include "common/labels.h"
#include "common/record_access.h"
#include "common/shop.h"
#include "deferred_sync_file_system.h"
#include "expenses/expenses_repo.h"
#include "medicine_names.h"
#include "products/products_repo.h"
#include "seed_random.h"
#include "store/box_store.h"
#include "store/settings_keys.h"
#include "till/cart.h"
#include "till/sale_completion.h"
#include "till/sale_lines.h"

namespace velastra::seed {
namespace {

// Used both to find existing boxes and to name the files to sync. syncNow skips paths that do not
// exist, so a suffix unlike the store's would leave boxes unsynced without an error.
constexpr const char* kBoxSuffix = ".box";
// Products that sell most: a pharmacy's everyday medicines are a small part of its shelves.
constexpr std::size_t kBestSellers = 600;
// Stock at or below which the pharmacist buys more in the next morning, and how much.
constexpr qint64 kReorderAt = 12;
constexpr std::array kExpenses = {"Electricidade",
                                  "Água",
                                  "Transporte de mercadoria",
                                  "Material de limpeza",
                                  "Internet e telefone",
                                  "Sacos e papel de recibo",
                                  "Manutenção do ar condicionado"};

// A directory that does not exist yet counts as holding none.
bool holdsBoxes(const QString& directory) {
    const QDir dir(directory);
    return dir.exists() &&
           !dir.entryList({QStringLiteral("*") + kBoxSuffix}, QDir::Files).isEmpty();
}

// The clock moves on by one millisecond at each reading, as a real one does between writes.
class SeedClock {
public:
    // The source captures `this`, so the object must neither be copied nor end without clearing
    // the source.
    SeedClock() {
        clock::setSource([this] { return _now = _now.addMSecs(1); });
    }
    ~SeedClock() { clock::setSource({}); }
    SeedClock(const SeedClock&) = delete;
    SeedClock& operator=(const SeedClock&) = delete;

    // The first reading after this gives `moment` plus one millisecond.
    void set(const QDateTime& moment) { _now = moment; }

private:
    QDateTime _now;
};

// Apart from the product names, every random choice draws from the one `_random`. Adding, removing
// or reordering a draw changes everything that follows it for the same seed.
class ShopSeeder {
public:
    ShopSeeder(Shop& shop, const SeedOptions& options)
        : _shop(shop), _options(options), _random(options.seed) {}

    SeedSummary run(const std::function<void(int, int)>& progress) {
        // Both ends count: 3 days ending on the 10th start on the 8th. Users and products are
        // dated a week before the first day.
        const QDate firstDay = _options.lastDay.addDays(1 - _options.days);
        _clock.set(QDateTime(firstDay.addDays(-7), QTime(9, 0)));
        addUsers();
        addShopDetails();
        addProducts();
        for (int day = 0; day < _options.days; ++day) {
            trade(firstDay.addDays(day));
            if (progress) {
                progress(day + 1, _options.days);
            }
        }
        // Counted in the box, because the movements are written inside the repository and sale
        // calls and not tallied here.
        _summary.movements = _shop.box(boxes::kStockLog)->count();
        return _summary;
    }

private:
    // The first call creates the administrator and ignores `role`, so the administrator has to be
    // added before anyone else.
    QString addUser(const char* name, const char* username, const char* role) {
        const QString password = QString::fromLatin1(kSeedPassword);
        ++_summary.users;
        if (_summary.users == 1) {
            return Auth::createFirstAdmin(_shop, QString::fromUtf8(name), password,
                                          QString::fromLatin1(username));
        }
        return Auth::createUser(_shop, QString::fromUtf8(name), password, QString::fromLatin1(role),
                                QString::fromLatin1(username));
    }

    void addUsers() {
        addUser("Ana Macuácua", kSeedAdmin, kRoleAdmin);
        _pharmacist = addUser("Benedito Cossa", kSeedPharmacist, kRolePharmacist);
        _cashiers.push_back(addUser("Celeste Nhantumbo", kSeedCashiers[0], kRoleCashier));
        _cashiers.push_back(addUser("Dércio Mabunda", kSeedCashiers[1], kRoleCashier));
    }

    void addShopDetails() {
        const auto settings = _shop.box(settings::kBox);
        settings->write(settings::kShopAddress, "Av. Eduardo Mondlane 1254, Maputo");
        settings->write(settings::kShopPhone, "+258 84 312 4567");
    }

    void addProducts() {
        const QStringList names = medicineNames(_options.products, _options.seed);
        for (const QString& name : names) {
            // 5.00 to 450.00 in steps of a half.
            const double unitPrice = static_cast<double>(_random.between(10, 900)) / 2.0;
            // 0 stands for a product without a box; its box price is then 0 as well.
            static constexpr std::array<qint64, 6> kBoxSizes = {0, 10, 14, 20, 30, 100};
            const qint64 unitsPerBox = kBoxSizes[static_cast<std::size_t>(_random.below(6))];
            // A box costs a little less than its units bought one by one.
            const double boxPrice =
                unitsPerBox == 0 ? 0.0
                                 : std::round(unitPrice * static_cast<double>(unitsPerBox) * 0.9);
            const qint64 stock = _random.chance(4) ? 0 : _random.between(20, 400);
            // From a year before the last day to about ten years after it, so some products are
            // past their expiry during the seeded days.
            const QDate expiry = _options.lastDay.addDays(_random.between(-365, 3650));
            ProductsRepo::create(_shop, name, stock, expiry, unitPrice, boxPrice, unitsPerBox,
                                 _pharmacist);
        }
        // Read back so that the copies carry the ids and fields as the shop holds them. The
        // position in this list decides which products pickProduct favours.
        _products = ProductsRepo::list(_shop);
        _summary.products = _products.size();
    }

    // A product's stock as the seed last wrote it; the seed is the only writer.
    static qint64 stockOf(const Record& product) { return fieldWhole(product, "stock"); }

    // Changes only the seeder's copy; callers have already changed the shop through adjustStock or
    // a finished sale.
    void setStock(Record& product, qint64 stock) {
        product.set("stock", std::max<qint64>(0, stock));
    }

    void restock(const QDate& day) {
        _clock.set(QDateTime(day, QTime(7, 30)));
        for (Record& product : _products) {
            // About 3 in 100 of the low products are left for another morning, so some run out.
            // The draw is made only for products that are low.
            if (stockOf(product) <= kReorderAt && !_random.chance(3)) {
                // 50 to 200 units in tens.
                const qint64 bought = _random.between(5, 20) * 10;
                ProductsRepo::adjustStock(_shop, fieldText(product, "id"), bought,
                                          QStringLiteral("Compra"), _pharmacist,
                                          delivery(product, day));
                setStock(product, stockOf(product) + bought);
            }
        }
    }

    // Each delivery is a lot of its own from one of a few suppliers, bought at a little more
    // than half the unit price.
    Delivery delivery(const Record& product, const QDate& day) {
        static const std::array<const char*, 4> kSuppliers = {"Medimoc", "Farmac Distribuição",
                                                              "Maputo Pharma", "Agro-Farma Beira"};
        ++_deliveries;
        Delivery made;
        // The running number is padded to six digits: the 42nd delivery is lot L000042. The
        // invoice number ends in the same count, unpadded.
        made.lot = QStringLiteral("L%1").arg(_deliveries, 6, 10, QLatin1Char('0'));
        made.expiry = day.addDays(_random.between(120, 1100));
        // The percentage is applied before rounding and divided out after it, which rounds to
        // hundredths: 12.50 at 63 percent is 787.5, rounded to 788, so 7.88.
        made.unitCost = std::round(fieldReal(product, "priceUnit") *
                                   static_cast<double>(_random.between(50, 75))) /
                        100.0;
        made.supplier = QString::fromUtf8(kSuppliers[static_cast<std::size_t>(
            _random.below(static_cast<std::int64_t>(kSuppliers.size())))]);
        made.invoiceNo = QStringLiteral("FT %1/%2").arg(day.year()).arg(_deliveries);
        return made;
    }

    // Three picks in four fall on the first kBestSellers products, the rest on the whole list,
    // best sellers included. A shorter list is simply used in full.
    std::size_t pickProduct() {
        const std::size_t all = _products.size();
        if (_random.chance(75)) {
            return static_cast<std::size_t>(
                _random.below(static_cast<std::int64_t>(std::min(kBestSellers, all))));
        }
        return static_cast<std::size_t>(_random.below(static_cast<std::int64_t>(all)));
    }

    // Picks that are out of stock or already chosen are dropped and not drawn again, so a sale can
    // have fewer lines than drawn, or not take place at all.
    void sell(const QDateTime& moment, const QString& cashier) {
        std::vector<std::size_t> picked;
        const std::int64_t lines = _random.chance(60) ? 1 : _random.between(2, 4);
        for (std::int64_t i = 0; i < lines; ++i) {
            const std::size_t index = pickProduct();
            if (stockOf(_products[index]) > 0 &&
                std::find(picked.begin(), picked.end(), index) == picked.end()) {
                picked.push_back(index);
            }
        }
        if (picked.empty()) {
            return;
        }
        // The cart is offered only the picked products, with the stock the seeder has on record
        // for them.
        std::vector<Record> offered;
        for (const std::size_t index : picked) {
            offered.push_back(_products[index]);
        }
        Cart cart;
        cart.setProducts(offered);
        for (const Record& product : cart.products()) {
            const bool byBox = Cart::canSellBox(product) && _random.chance(15);
            const std::int64_t items = byBox ? 1 : _random.between(1, 3);
            for (std::int64_t i = 0; i < items; ++i) {
                if (cart.addToCart(product, byBox)) {
                    break;  // the stock left cannot cover it
                }
            }
        }
        if (cart.isEmpty()) {
            return;
        }
        pay(cart);
        // Taken before finishSale, so the stock update below does not depend on what finishing
        // leaves in the cart.
        const std::vector<ProductUnits> reduction = stockReduction(cart.lines());
        // Set just before finishing, so that what the sale records is dated at its own moment.
        _clock.set(moment);
        // Finished as the till finishes it, with nothing to print.
        SaleCompletion completion(
            _shop, cart, [](const Record&) { return QString(); }, [&cashier] { return cashier; });
        const SaleOutcome outcome = completion.finishSale();
        // A refusal ends the whole seeding: seedShop closes the boxes and passes the exception on.
        if (!outcome.completed) {
            throw std::runtime_error("A seeded sale was refused: " +
                                     ss(outcome.messages.join(QLatin1Char(' '))));
        }
        ++_summary.sales;
        // `units` is added, so this relies on stockReduction giving sold units as negative
        // numbers: stock 20 with -3 becomes 17. Searching `picked` is enough, as the cart was
        // offered nothing else.
        for (const auto& [productId, units, lots] : reduction) {
            for (const std::size_t index : picked) {
                if (fieldText(_products[index], "id") == productId) {
                    setStock(_products[index], stockOf(_products[index]) + units);
                }
            }
        }
    }

    // Most customers pay cash, handing over a round sum; the rest pay the total exactly.
    void pay(Cart& cart) {
        // The limits are cumulative: 60 in 100 pay with dinheiro, 22 with mpesa, 10 with emola and
        // 8 with cartao.
        const std::int64_t method = _random.below(100);
        const char* code = method < 60   ? "dinheiro"
                           : method < 82 ? "mpesa"
                           : method < 92 ? "emola"
                                         : "cartao";
        cart.choosePayment(QString::fromLatin1(code));
        if (QLatin1String(code) == QLatin1String(kPaymentCash)) {
            const double step = _random.chance(50) ? 50.0 : 100.0;
            // Rounds up to the next multiple of the step: a total of 130 is paid with 150 or 200,
            // while a total of exactly 200 is paid with 200.
            const double handed = std::ceil(cart.total() / step) * step;
            cart.setReceivedText(QString::number(handed, 'f', 2));
        } else {
            cart.setReceivedText(QString::number(cart.total(), 'f', 2));
        }
    }

    void trade(const QDate& day) {
        restock(day);
        // Julian day numbers rise by one a day, so the two cashiers take turns.
        const QString& cashier = _cashiers[static_cast<std::size_t>(day.toJulianDay() % 2)];
        // Opening hours 08:00 to 20:00, the sales spread over them.
        constexpr qint64 kOpenSeconds = 12 * 3600;
        const int sales = _options.salesPerDay;
        for (int i = 0; i < sales; ++i) {
            // With 137 sales they start about 315 seconds apart, each up to 59 seconds late: the
            // second falls between 08:05:15 and 08:06:14. The product needs 64 bits, since 43200
            // times 100000 does not fit in 32.
            const qint64 second = kOpenSeconds * i / std::max(1, sales) + _random.below(60);
            const QDateTime moment = QDateTime(day, QTime(8, 0)).addSecs(second);
            if (_options.until && moment > *_options.until) {
                break;
            }
            sell(moment, cashier);
        }
        if (_random.chance(30)) {
            _clock.set(QDateTime(day, QTime(19, 45)));
            const auto what = static_cast<std::size_t>(
                _random.below(static_cast<std::int64_t>(kExpenses.size())));
            // Amounts run from 100 to 5000 in steps of 25.
            ExpensesRepo::create(_shop, QString::fromUtf8(kExpenses[what]), _pharmacist,
                                 static_cast<double>(_random.between(4, 200) * 25));
            ++_summary.expenses;
        }
    }

    Shop& _shop;
    SeedOptions _options;
    SeedRandom _random;
    // Takes over the program's clock for as long as the seeder lives.
    SeedClock _clock;
    SeedSummary _summary;
    qint64 _deliveries = 0;
    QString _pharmacist;
    std::vector<QString> _cashiers;
    std::vector<Record> _products;  // by name, with the stock as last written
};

}  // namespace

// The check for existing boxes comes before the shop is opened, so a refused directory is left as
// it was. `progress` receives the days done and the total after each day, and may be empty.
SeedSummary seedShop(const QString& directory, const SeedOptions& options,
                     const std::function<void(int, int)>& progress) {
    if (!options.overwrite && holdsBoxes(directory)) {
        throw std::runtime_error("The directory " + directory.toStdString() +
                                 " already holds box files; choose an empty one.");
    }
    // Kept here as well as handed to the shop, because syncNow is called on it at the end.
    const auto fileSystem = std::make_shared<DeferredSyncFileSystem>();
    Shop shop(directory, fileSystem);
    std::vector<std::string> files;
    for (const char* name : boxes::kStartupOrder) {
        // Overwriting replaces the shop: its boxes go first.
        shop.store().destroy(name);
        shop.store().open(name);
        files.push_back(
            QDir(directory).filePath(QString::fromLatin1(name) + kBoxSuffix).toStdString());
    }
    SeedSummary summary;
    try {
        // The seeder is a temporary, so its clock is already released when the boxes are closed,
        // also after an exception.
        summary = ShopSeeder(shop, options).run(progress);
    } catch (...) {
        shop.store().closeAll();
        throw;
    }
    shop.store().closeAll();
    // Runs only after a complete seeding and once the boxes are closed, so that nothing is written
    // after the sync.
    fileSystem->syncNow(directory.toStdString(), files);
    return summary;
}

}  // namespace velastra::seed
