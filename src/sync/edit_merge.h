#pragma once

#include <string_view>

#include "store/value.h"

namespace velastra::sync {

// An edit made here made again on a newer version of the record, field by field: the fields
// changed here (the record held here against `base`, the record the edit was made on as
// baseView keeps it) over `server`, the newer version; the others as the server has them. A
// field is changed here when its value, or its absence, differs from the base's; a record that
// is no map is one field. A product's stock, lots and expiry are this till's all the same: the
// caller keeps them (inbox.cpp).
store::Value mergeEdit(std::string_view box, const store::Value& local, const store::Value& base,
                       const store::Value& server);

}  // namespace velastra::sync
