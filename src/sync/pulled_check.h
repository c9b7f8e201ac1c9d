#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/record_access.h"
#include "store/entry_codec.h"

namespace velastra {
class Shop;
}

namespace velastra::sync {

class FactsReader;

// The checks a record pulled from the server passes before it is written here. The server
// stores what any till's login sends, so a pulled record is read as if an adversary wrote it:
// held to what this till's own screens and repositories store, and to the rules of its box.
// Each check gives why a record is refused, one English sentence for the console, or nothing
// when it may be written.

// The largest pulled entry: a product, a user or a sale of a hundred lines is a few KiB, and
// every screen that lists a box reads every record of it.
inline constexpr std::size_t kLargestPulledEntry = std::size_t{256} << 10;

// Feed numbers a server gives: from 1, and below 2^53, where whole numbers stop being exact in
// the places that keep them as doubles. A number out of this range was not given by a sequence
// of the server's and is never trusted as a position.
inline constexpr std::int64_t kFirstFeed = 1;
inline constexpr std::int64_t kFeedBound = std::int64_t{1} << 53;
bool isFeedInRange(std::int64_t feed);

// An entry's size.
std::optional<std::string> entrySizeProblem(std::size_t bytes);

// The fields of a pulled record of a shared box against the types and bounds this till stores:
// `key` is the record's key (a record's id is its key).
std::optional<std::string> recordProblem(std::string_view box, std::string_view key,
                                         const Value& value);

// Where a pulled user belongs against where the server placed it: a user names no branch (a
// chain user) or this till's `branch`, and the facts sent beside it (record_facts.h's
// userFacts) name the same branch or none.
std::optional<std::string> userBranchProblem(const Record& user, const std::string& facts,
                                             std::string_view branch);

// A pulled change of a box whose records are written once (sales, movements, expenses, drawer
// records), against what is held here under its key: a removal is never applied, and a held
// record takes no other bytes but a sale's void, its fields added to the sale as sold (first
// here, or voided again elsewhere: sale_void.h's isLostVoid). `held` is nothing when the key
// is not held here; `incoming` nothing for a removal.
std::optional<std::string> appendedChangeProblem(std::string_view box,
                                                 const std::optional<Value>& held,
                                                 const std::optional<Value>& incoming);

// A pulled sale that carries this till's code and is not held here: this till's receipt
// numbers follow its own sales, so a sale made under its code elsewhere would move them (up to
// the last number, and no sale could be made). Refused, unless the till is being filled with
// its own past as a replacement for a till of that code (`fillingOwnPast`).
std::optional<std::string> ownSaleProblem(const Record& sale, bool heldHere,
                                          std::string_view tillCode, bool fillingOwnPast);

// Whether the facts the writing till sent beside a sale or an expense (record_facts.h's JSON)
// say what the entry itself sums to: the total, the payment method and each line's product,
// units and amount. An empty `facts` agrees: nothing was sent. The lines' names are not
// compared: a product renamed since is the same product.
bool factsAgree(FactsReader& reader, std::string_view box, const Record& record,
                const std::string& facts);

}  // namespace velastra::sync
