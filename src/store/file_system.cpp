/*
 * Default copy out of bytes(); a zero size skips memcpy, whose pointers must not be null.
 */
#include "file_system.h"

#include <cstring>

namespace velastra::store {

void FileContents::copyOut(std::uint64_t offset, std::uint8_t* into, std::size_t size) const {
    if (size > 0) {
        std::memcpy(into, bytes().data() + offset, size);
    }
}

}  // namespace velastra::store
