#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace velastra {
class Shop;
}

namespace velastra::sync {

// What the server holds of this till's pushes, written with each push: each appended box's
// file end and last entry's start, the push's number and the feed the till had read then;
// and the server's copy (its timeline).
struct ServerTillState {
    std::string epoch;
    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> marks;
    std::int64_t serial = 0;
    std::int64_t feed = 0;
};

// The marks as the server keeps them ({"sales": [end, lastStart], ...}); what cannot be read
// is left out, and is then sent again from the start.
std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> parseServerMarks(
    std::string_view json);

// Called as each session with the server starts. The first copy of the server spoken with is
// noted. Another copy (a standby promoted after the primary's loss, which may lack the last
// commits; or a copy restored) makes this till send again what that copy lacks of its pushes,
// edits included, and read its feed again from where the copy knows it had read; what the
// copy holds already is answered "same". True when the till was so rewound.
bool followServer(Shop& shop, const ServerTillState& server);

}  // namespace velastra::sync
