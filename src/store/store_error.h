#pragma once

#include <stdexcept>
#include <string>

namespace velastra::store {

// Every failure of the box store: a message in English, either the store's own sentence
// or, for file operations, the path and the operating system's error text.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velastra::store
