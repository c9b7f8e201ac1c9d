#pragma once

#include <sys/types.h>

namespace velastra::sync {
class PgConnection;
}

namespace velastra::test {

// The server process of the cluster that `connection` talks to, on this machine: the parent
// of the connection's backend.
pid_t postmasterOf(sync::PgConnection& connection);

// The processor seconds a PostgreSQL cluster of this machine has used, read from /proc: user
// and system time of the postmaster and of each live child (backends, writers, the
// autovacuum), and of the children it has reaped already (the backends of closed
// connections), which the kernel adds to the postmaster's own account.
double clusterCpuSeconds(pid_t postmaster);

}  // namespace velastra::test
