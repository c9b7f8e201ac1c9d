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

// A stored value whose type id no reader of this program knows, in an entry whose checksum
// holds: the file was written by something else rather than damaged, and the box cannot be
// read as it is.
class UnreadableValueError : public StoreError {
public:
    using StoreError::StoreError;
};

}  // namespace velastra::store
