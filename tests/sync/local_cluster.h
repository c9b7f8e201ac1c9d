#pragma once

#include <QString>
#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

namespace velastra::test {

// A PostgreSQL cluster of the test's own, in a temporary folder, listening on 127.0.0.1 at a
// free port (and on a socket in its folder, trusted, for its own tools). Run as the
// `postgres` user when the test runs as root, as PostgreSQL refuses root. Stopped and removed
// with the object.
class LocalCluster {
public:
    // A new cluster whose superuser "postgres" signs in over TCP with `password`.
    explicit LocalCluster(const std::string& password);
    // A streaming-replication standby of `primary`, copied from it (pg_basebackup).
    LocalCluster(const LocalCluster& primary, const std::string& password);
    ~LocalCluster();
    LocalCluster(const LocalCluster&) = delete;
    LocalCluster& operator=(const LocalCluster&) = delete;

    void start();
    // A fast stop: the clients are cut off, as when the machine goes away.
    void stop();
    // Makes a standby the primary.
    void promote();

    int port() const { return _port; }
    QString socketFolder() const { return _dir.path(); }
    // Libpq's options for `database` as `user` over TCP.
    std::vector<std::pair<std::string, std::string>> options(const std::string& database,
                                                             const std::string& user,
                                                             const std::string& password) const;
    // As the superuser.
    std::vector<std::pair<std::string, std::string>> ownerOptions(
        const std::string& database) const;

private:
    QString dataFolder() const;
    void run(const QString& tool, const QStringList& arguments) const;

    QTemporaryDir _dir;
    std::string _password;
    int _port = 0;
    bool _running = false;
};

}  // namespace velastra::test
