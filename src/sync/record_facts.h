#pragma once

#include <QJsonObject>

#include <string>
#include <string_view>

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

RecordFacts recordFacts(Shop& shop, std::string_view box, store::ByteView value);

// The same facts as an object, from a sale or an expense already read (what a pulled record's
// facts are compared with); empty for other records and an expense without a date.
QJsonObject recordFactsObject(Shop& shop, std::string_view box, const store::Record& record);

// What the server places a user's change by, as JSON: {"branch"} for a branch's user; for a
// chain user changed at a till that may not change the chain's users (their own password),
// {"digest"}, the new digest the server finds in the entry; empty otherwise.
std::string userFacts(Shop& shop, const store::Value& user);

}  // namespace velastra::sync
