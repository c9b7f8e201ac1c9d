// velastra-box: reads a box file and prints what the store would find in it. It never writes
// the file and takes no lock, so it can look at the boxes of a running application.

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "box_commands.h"

namespace {

using velastra::tools::kExitUsage;

constexpr const char* kUsage =
    "usage: velastra-box dump FILE\n"
    "       velastra-box stat FILE\n"
    "Reads a box file without changing it or taking its lock.\n"
    "  dump  prints each live entry in key order, one JSON object per line\n"
    "  stat  prints the entry counts, the file size and where a damaged tail starts\n";

std::optional<velastra::store::Bytes> readFile(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        std::cerr << "velastra-box: cannot read " << path << ": it is a directory\n";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "velastra-box: cannot open " << path << ": "
                  << std::generic_category().message(errno) << '\n';
        return std::nullopt;
    }
    velastra::store::Bytes bytes;
    char chunk[1 << 16];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    }
    if (in.bad()) {
        std::cerr << "velastra-box: cannot read " << path << '\n';
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << kUsage;
        return velastra::tools::kExitOk;
    }
    if (argc != 3) {
        std::cerr << kUsage;
        return kExitUsage;
    }
    const std::string_view command = argv[1];
    if (command != "dump" && command != "stat") {
        std::cerr << "velastra-box: unknown command " << command << '\n' << kUsage;
        return kExitUsage;
    }
    const auto file = readFile(argv[2]);
    if (!file) {
        return kExitUsage;
    }
    return command == "dump" ? velastra::tools::dumpBox(*file, std::cout, std::cerr)
                             : velastra::tools::statBox(*file, std::cout, std::cerr);
}
