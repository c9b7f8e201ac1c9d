/*
 * Measures the processor time of a whole PostgreSQL cluster from the outside, through the stat
 * files in /proc. A connection gives its backend's process id, that process's parent is the
 * postmaster, and the postmaster's id then selects the processes whose ticks are summed. A process
 * that cannot be read counts as zero.
 */
#include "server_cpu.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sync/pg_connection.h"

namespace velastra::test {

namespace {

// The fields of /proc/PID/stat after the command's name (which may hold spaces), from the
// state on: index 0 is field 3 of proc(5).
std::vector<std::string> statFields(pid_t pid) {
    // A process may end between the listing of /proc and this read: the line then stays empty, no
    // bracket is found and the caller gets no fields.
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(file, line);
    // Searches from the end, since the name itself may hold a closing bracket.
    const std::size_t nameEnd = line.rfind(')');
    std::vector<std::string> fields;
    if (nameEnd == std::string::npos) {
        return fields;
    }
    std::istringstream rest(line.substr(nameEnd + 1));
    for (std::string field; rest >> field;) {
        fields.push_back(field);
    }
    return fields;
}

// proc(5)'s field numbers.
constexpr int kParent = 4;
constexpr int kUserTime = 14;
constexpr int kChildrenSystemTime = 17;

long long field(const std::vector<std::string>& fields, int number) {
    // Field 4, the parent, is index 1; a field past the end reads as 0.
    const std::size_t index = static_cast<std::size_t>(number - 3);
    return index < fields.size() ? std::atoll(fields[index].c_str()) : 0;
}

}  // namespace

pid_t postmasterOf(sync::PgConnection& connection) {
    const auto backend =
        static_cast<pid_t>(connection.exec("SELECT pg_backend_pid()::int8").number(0, 0));
    return static_cast<pid_t>(field(statFields(backend), kParent));
}

double clusterCpuSeconds(pid_t postmaster) {
    long long ticks = 0;
    const std::vector<std::string> own = statFields(postmaster);
    for (int number = kUserTime; number <= kChildrenSystemTime; ++number) {
        ticks += field(own, number);  // utime, stime, cutime, cstime
    }
    if (DIR* processes = opendir("/proc")) {
        while (const dirent* entry = readdir(processes)) {
            // Entries such as "self" or "meminfo" convert to 0 and are skipped.
            const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
            if (pid <= 0) {
                continue;
            }
            const std::vector<std::string> fields = statFields(pid);
            if (field(fields, kParent) == postmaster) {
                ticks += field(fields, kUserTime) + field(fields, kUserTime + 1);
            }
        }
        closedir(processes);
    }
    // At 100 ticks a second, 250 ticks give 2.5.
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace velastra::test
