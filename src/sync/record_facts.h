#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "reports/sale_moment.h"
#include "store/entry_codec.h"
#include "store/value.h"

namespace velastra {
class Shop;
}

namespace velastra::sync {

// What the server sums a chain's figures from, sent beside a sale's or an expense's entry: the
// record's local day, and its facts as JSON. A sale's: {"cents", "pay", "items": [{"id",
// "name", "units", "cents"}]}, units counted as the reports count them (a box line is its
// units per box, the name without the box line's mark); an expense's: {"cents"}. Empty for
// every other record, and for one whose date cannot be read.
struct RecordFacts {
    std::string day;
    std::string json;
};

// Reads the facts of records, keeping what it read of each product a sale names (its name,
// its units per box) for its own life: one batch of a push or a pull, during which the
// products are not written.
class FactsReader {
public:
    explicit FactsReader(Shop& shop) : _shop(shop) {}

    RecordFacts facts(std::string_view box, store::ByteView value);
    // Whether facts another till sent say what a sale or an expense already read sums to: the
    // total, the payment method and each line's product, units and amount (the lines' names
    // aside: a product renamed since is the same product). False for other records and an
    // expense without a date.
    bool agrees(std::string_view box, const store::Record& record, const QJsonObject& sent);

private:
    struct ProductTraits {
        QString name;
        qint64 perBox = 1;
    };
    struct SaleLine {
        QString id;
        QString name;  // without the box line's mark
        qint64 units = 0;
        qint64 cents = 0;
    };
    const ProductTraits& product(const QString& id);
    std::vector<SaleLine> saleLines(const store::Record& sale);
    QJsonObject saleFactsObject(const store::Record& sale, const std::optional<WallMicros>& moment);
    // Seconds since the epoch of a local wall-clock moment, as QDateTime reads local time. The
    // zone's offset is kept per hour of wall-clock time, and read afresh in an hour where it
    // changes (the clocks moved): the sales of a batch fall in few hours.
    qint64 epochSeconds(WallMicros moment);

    Shop& _shop;
    std::unordered_map<QString, ProductTraits> _products;
    std::unordered_map<qint64, std::optional<int>> _hourOffsets;
};

RecordFacts recordFacts(Shop& shop, std::string_view box, store::ByteView value);

// What the server places a user's change by, as JSON: {"branch"} for a branch's user; for a
// chain user changed at a till that may not change the chain's users (their own password),
// {"digest"}, the new digest the server finds in the entry, and the proof of the password it
// replaces ("proof"); beside a chain user's new password, the verifier of it ("verifier",
// accounts/password_proof.h); empty otherwise.
std::string userFacts(Shop& shop, const store::Value& user);

}  // namespace velastra::sync
