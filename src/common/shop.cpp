/*
 * Sets up the shop's store and ends its parts one by one, since a vector's own destructor promises
 * no order.
 */
#include "shop.h"

namespace velastra {

Shop::Shop(const QString& directory, std::shared_ptr<store::FileSystem> fileSystem)
    : _directory(directory), _store(directory.toStdString(), std::move(fileSystem)) {}

Shop::~Shop() {
    while (!_parts.empty()) {
        _parts.pop_back();
    }
}

}  // namespace velastra
