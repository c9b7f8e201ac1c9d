#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/record_access.h"

namespace velastra {
class Shop;
}

namespace velastra::sync {

// Two users never share a username: the sign-in takes the first of two namesakes, and the
// other could never sign in. A user pulled from the server is already the chain's; a user of
// this till that the server has not yet taken (`pendingEdits` holds its key: the first
// administrator of a till that joins a chain, a user made offline) and whose username a pulled
// user holds gives way: it is given the username followed by "-" and this till's code (and a
// number, while that is taken too), noted for the sign-in screen (renamed_users.h), and sent
// so. Gives how many were renamed.
std::size_t giveWayToPulledUsers(Shop& shop,
                                 const std::vector<std::pair<std::string, Record>>& pulled,
                                 const std::set<std::pair<std::string, std::string>>& pendingEdits,
                                 const std::string& tillCode);

}  // namespace velastra::sync
