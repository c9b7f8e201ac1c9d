#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace velastra::tools {

// velastra-box recover: salvages the trusted entries of `inputs` (a box file and the damaged
// bytes kept beside it), in the order given and each in file order, a later entry for a key
// winning and a deletion removing it, and writes the live ones as a new compacted box file
// at `output`, which must not exist. The inputs are only read. Says on `out` what was found
// in each input and written. Returns an exit status of velastra-box.
int recoverBoxes(const std::vector<std::string>& inputs, const std::string& output,
                 std::ostream& out, std::ostream& err);

}  // namespace velastra::tools
