#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/value.h"

namespace velastra {

class Shop;

// What an edit of a shared record (products, users, the shop's texts) was made on: the
// server's version of the record last known here and, while the edit is not yet acknowledged,
// the record as it was at that version, so that the edit can be made again field by field on
// a newer version.
struct EditBase {
    std::int64_t version = 0;
    // As baseView gives it; nothing when no edit waits.
    std::optional<store::Value> record;
    // The server's version an edit was last refused on as made on an older one: refused again
    // on it, the till's record is taken over it as it is (see outbox.cpp).
    std::int64_t refusedOn = 0;
};

// The bases of a till's shared records, kept in the settings box (settings::kSyncBases) as
// {box: {key: {v, r, s}}}: one record, so that a base moves in the same write as the list of
// edits it serves.
class EditBases {
public:
    static EditBases load(Shop& shop);

    std::optional<EditBase> find(std::string_view box, std::string_view key) const;
    void set(std::string_view box, std::string_view key, const EditBase& base);
    void erase(std::string_view box, std::string_view key);
    // Whether set or erase changed anything since it was loaded.
    bool changed() const { return _changed; }
    store::Value toValue() const { return store::Value(_boxes); }

private:
    store::Map _boxes;
    bool _changed = false;
};

// A record as its base keeps it: a user's password digest and salt as a fingerprint of them,
// so that the settings never hold a digest the users box has replaced. Compared field by field
// with baseView of the record held here, it tells the fields changed here.
store::Value baseView(std::string_view box, const store::Value& record);

}  // namespace velastra
