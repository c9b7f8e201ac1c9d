// velastra-box: reads box files and prints what the store would find in them. Only recover
// writes, and only a new file: it never changes a box file and takes no lock, so it can look
// at the boxes of a running application.

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "box_commands.h"
#include "box_files.h"
#include "box_recover.h"

namespace {

using velastra::tools::kExitUsage;

constexpr const char* kUsage =
    "usage: velastra-box dump FILE\n"
    "       velastra-box stat FILE\n"
    "       velastra-box recover INPUT... OUT\n"
    "Reads box files without changing them or taking their lock.\n"
    "  dump     prints each live entry in key order, one JSON object per line\n"
    "  stat     prints the entry counts, the file size and where a damaged tail starts\n"
    "  recover  takes every entry whose checksum holds and whose value reads from the\n"
    "           INPUT files (a box file and the .cut- and .unreadable- files kept beside\n"
    "           it), in the order given, a later entry for a key winning, and writes the\n"
    "           live ones to the new box file OUT\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << kUsage;
        return velastra::tools::kExitOk;
    }
    if (argc >= 4 && std::string_view(argv[1]) == "recover") {
        const std::vector<std::string> inputs(argv + 2, argv + argc - 1);
        return velastra::tools::recoverBoxes(inputs, argv[argc - 1], std::cout, std::cerr);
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
    const auto file = velastra::tools::readWholeFile(argv[2], std::cerr);
    if (!file) {
        return kExitUsage;
    }
    return command == "dump" ? velastra::tools::dumpBox(*file, std::cout, std::cerr)
                             : velastra::tools::statBox(*file, std::cout, std::cerr);
}
