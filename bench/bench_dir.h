#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velastra::bench {

// Every file of a run lives under one fresh /tmp/velastra-bench-* directory, made on first
// use. The subdirectory is made too and its path returned.
std::string benchDir(const std::string& subdirectory);

// Removes the run's directory and everything in it; call once, after the last benchmark.
void removeBenchDir();

// Writes `bytes` as a new file at `path` and waits until they are on the device, so that
// one benchmark's write-back never runs during the next one's timing.
void writeDurably(const std::string& path, const std::string& directory,
                  const std::vector<std::uint8_t>& bytes);

}  // namespace velastra::bench
