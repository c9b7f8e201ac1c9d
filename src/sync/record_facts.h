#pragma once

#include <string>
#include <string_view>

#include "store/entry_codec.h"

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

}  // namespace velastra::sync
