#pragma once

#include <stdexcept>

namespace velastra::backup {

// A copy that could not be made, checked or put in place. The message is a Portuguese
// sentence for the user; for a file failure it names the file and the system's error text.
class BackupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velastra::backup
