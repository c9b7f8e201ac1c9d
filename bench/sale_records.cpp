/*
 * Computes every sale from its index and revision alone, so records can be built in any order and
 * nothing is kept between calls. The index fixes the id and the time to the millisecond, while
 * mixed bits of index and revision choose the items, the payment method, the user and the
 * microseconds. saleBatch pairs each id with the record of the same index, which holds that id
 * again.
 */
#include "sale_records.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace velastra::bench {
namespace {

using store::Map;
using store::Record;
using store::Value;
using store::ValueList;

// A well-mixed number from a seed, so that record n can be built without the ones before it.
std::uint64_t mix(std::uint64_t x) {
    // Without this addition seed 0 would come out as 0.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// About a minute between sales, starting in June 2024.
constexpr std::int64_t kFirstSaleMillis = 1'718'000'000'000;
// Times in this range have 13 digits, so ids compared as text keep the order of n whatever their
// mixed ending: sale 0 is at 1718000000000, sale 1 at 1718000061003.
constexpr std::int64_t kMillisBetweenSales = 61'003;

std::int64_t saleMillis(std::size_t n) {
    return kFirstSaleMillis + static_cast<std::int64_t>(n) * kMillisBetweenSales;
}

// The text is UTC without a zone mark, and its fraction has six digits, or three when the drawn
// microseconds are 0. Millis 1718000000000 give 2024-06-10T06:13:20.000, and 7 microseconds turn
// the end into 20.000007.
std::string isoText(std::int64_t millis, std::uint64_t randomBits) {
    using namespace std::chrono;
    const sys_time<milliseconds> time{milliseconds{millis}};
    const auto day = floor<days>(time);
    const year_month_day ymd{day};
    const hh_mm_ss hms{time - day};
    const auto micros = static_cast<unsigned>(randomBits % 1000);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld.%03lld",
                  static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()), static_cast<long long>(hms.hours().count()),
                  static_cast<long long>(hms.minutes().count()),
                  static_cast<long long>(hms.seconds().count()),
                  static_cast<long long>(hms.subseconds().count()));
    std::string iso = text;
    if (micros != 0) {
        std::snprintf(text, sizeof text, "%03u", micros);
        iso += text;
    }
    return iso;
}

struct Product {
    const char* id;
    const char* name;
    double unitPrice;
    double boxPrice;
};

constexpr std::array<Product, 8> kProducts{{
    {"p_1717000123456_K7M2QX", "Paracetamol 500mg", 5.0, 90.0},
    {"p_1717000234567_H3TZ9A", "Amoxicilina 500mg", 12.5, 240.0},
    {"p_1717000345678_B8WN4R", "Ibuprofeno 400mg", 7.25, 130.0},
    {"p_1717000456789_D2PL6S", "Soro de Reidratação Oral", 25.0, 480.0},
    {"p_1717000567890_X5QJ3M", "Vitamina C 1000mg efervescente", 150.0, 1400.0},
    {"p_1717000678901_N9RC7T", "Cotrimoxazol 480mg", 3.5, 65.0},
    {"p_1717000789012_F4VK8Y", "Xarope para a tosse 100ml", 185.0, 2100.0},
    {"p_1717000890123_G6HE2U", "Luvas de látex (par)", 10.0, 450.0},
}};

// Cash has to stay first, because saleRecord recognises it by index 0.
constexpr std::array<const char*, 4> kPaymentMethods{"dinheiro", "cartao", "mpesa", "emola"};

constexpr std::array<const char*, 3> kUserIds{"u_1716999000111_aB3dE9", "u_1716999000222_Zx81Qp",
                                              "u_1716999000333_m4NtR7"};

// Separate bits decide product, packaging and quantity. With bits 0x20001 the product is index 1,
// the box test gives 0x200 % 4 = 0, hence a box at 240.0, and the quantity is 2 + 1 = 3, a line
// total of 720.0.
Record saleItem(std::uint64_t bits) {
    const Product& product = kProducts[bits % kProducts.size()];
    const bool isBox = (bits >> 8) % 4 == 0;
    const auto qty = static_cast<std::int64_t>((bits >> 16) % 4 + 1);
    const double price = isBox ? product.boxPrice : product.unitPrice;
    return Record{
        {"productId", product.id},
        {"name", isBox ? std::string(product.name) + " (Caixa)" : std::string(product.name)},
        {"price", price},
        {"qty", qty},
        {"lineTotal", price * static_cast<double>(qty)},
    };
}

}  // namespace

std::string saleId(std::size_t n) {
    return "s_" + std::to_string(saleMillis(n)) + "_" + std::to_string(mix(n) % 99'999);
}

Record saleRecord(std::size_t n, unsigned revision) {
    // Sales lie 16 seeds apart and a record uses seed + 1 to seed + 3: sale 2 at revision 0 takes
    // 33 to 35, sale 3 takes 49 to 51.
    const std::uint64_t seed = n * 16 + revision;
    ValueList items;
    items.emplace_back(saleItem(mix(seed + 1)));
    items.emplace_back(saleItem(mix(seed + 2)));
    const double total =
        items[0].map().get("lineTotal")->real() + items[1].map().get("lineTotal")->real();

    const std::uint64_t bits = mix(seed + 3);
    const char* method = kPaymentMethods[bits % kPaymentMethods.size()];
    // Cash is handed over in round hundreds; the other methods take the exact total.
    const bool cash = bits % kPaymentMethods.size() == 0;
    // A cash total of 732.5 is paid with 800.0 and gives 67.5 change; a total of exactly 700.0
    // gives none.
    const double received = cash ? std::ceil(total / 100.0) * 100.0 : total;

    return Record{
        {"id", saleId(n)},
        {"receiptNo", static_cast<std::int64_t>(n + 1)},
        {"date", isoText(saleMillis(n), bits >> 8)},
        {"items", std::move(items)},
        {"total", total},
        {"paymentMethod", method},
        {"received", received},
        {"change", received - total},
        {"userId", kUserIds[(bits >> 20) % kUserIds.size()]},
    };
}

std::vector<std::pair<store::Key, store::Value>> saleBatch(std::size_t first, std::size_t count,
                                                           unsigned revision) {
    std::vector<std::pair<store::Key, store::Value>> batch;
    batch.reserve(count);
    for (std::size_t n = first; n < first + count; ++n) {
        batch.emplace_back(saleId(n), saleRecord(n, revision));
    }
    return batch;
}

}  // namespace velastra::bench
