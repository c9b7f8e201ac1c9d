/*
 * Runs a throwaway PostgreSQL cluster by calling the server's own command-line tools, each as a
 * child process that must succeed or an exception is thrown. A constructor picks a port and fills
 * the data folder, with initdb or as a copy of another cluster, but the server accepts connections
 * only after start(). The port stays the same for the object's life, so clients can reconnect with
 * the same options after a stop() and start().
 */
#include "local_cluster.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>

#include <pwd.h>
#include <unistd.h>

#include <stdexcept>

namespace velastra::test {

namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

bool asRoot() {
    return geteuid() == 0;
}

// Gives the folder to the user the cluster runs as.
void handOver(const QString& path) {
    // Without root the folder already belongs to the user the tools run as.
    if (!asRoot()) {
        return;
    }
    const passwd* postgres = getpwnam("postgres");
    if (postgres == nullptr ||
        chown(path.toLocal8Bit().constData(), postgres->pw_uid, postgres->pw_gid) != 0) {
        throw std::runtime_error("cannot give " + path.toStdString() + " to postgres");
    }
}

int freePort() {
    // Listening on port 0 makes the system choose an unused port; the probe closes on return, so
    // the server can bind it.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("no free port");
    }
    return probe.serverPort();
}

}  // namespace

void LocalCluster::run(const QString& tool, const QStringList& arguments) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (asRoot()) {
        // The "--" ends runuser's own options, so that "-D" and the rest reach the tool.
        process.start(QStringLiteral("runuser"),
                      QStringList{"-u", "postgres", "--", kBin + tool} + arguments);
    } else {
        process.start(kBin + tool, arguments);
    }
    // False too when the program could not be started or is still running after two minutes.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        throw std::runtime_error(tool.toStdString() +
                                 " failed: " + process.readAll().toStdString());
    }
}

QString LocalCluster::dataFolder() const {
    return _dir.filePath(QStringLiteral("data"));
}

LocalCluster::LocalCluster(const std::string& password) : _password(password), _port(freePort()) {
    // Must come before initdb, which as postgres has to create the data folder inside this one.
    handOver(_dir.path());
    const QString passwordFile = _dir.filePath(QStringLiteral("password"));
    QFile file(passwordFile);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("cannot write the cluster's password");
    }
    file.write(QByteArray::fromStdString(password + "\n"));
    // Closing flushes the password to disk before initdb reads it.
    file.close();
    handOver(passwordFile);
    run(QStringLiteral("initdb"), {"-D", dataFolder(), "-U", "postgres", "--pwfile", passwordFile,
                                   "--auth-local=trust", "--auth-host=scram-sha-256", "--no-sync"});
    QFile::remove(passwordFile);
}

// The primary must be running. Its roles are copied with it, so ownerOptions() signs in here only
// if `password` is the primary's.
LocalCluster::LocalCluster(const LocalCluster& primary, const std::string& password)
    : _password(password), _port(freePort()) {
    handOver(_dir.path());
    // Over the primary's own socket, trusted; -R makes the copy a standby that streams from it.
    run(QStringLiteral("pg_basebackup"),
        {"-D", dataFolder(), "-h", primary.socketFolder(), "-p", QString::number(primary.port()),
         "-U", "postgres", "-R", "--no-sync", "--checkpoint=fast"});
}

LocalCluster::~LocalCluster() {
    // Stopped before the members are destroyed, as `_dir` then deletes the data folder; an
    // exception leaving a destructor would end the program.
    if (_running) {
        try {
            stop();
        } catch (const std::exception&) {
        }
    }
}

void LocalCluster::start() {
    // "-w" returns once the server is ready. Port and socket folder are given here, so a standby
    // does not take its primary's.
    run(QStringLiteral("pg_ctl"),
        {"-D", dataFolder(), "-l", _dir.filePath(QStringLiteral("log")), "-w", "-o",
         QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
             .arg(QString::number(_port), _dir.path()),
         "start"});
    _running = true;
}

void LocalCluster::stop() {
    run(QStringLiteral("pg_ctl"), {"-D", dataFolder(), "-m", "fast", "-w", "stop"});
    // Reached only when pg_ctl succeeded; after a failure the destructor tries again.
    _running = false;
}

void LocalCluster::promote() {
    run(QStringLiteral("pg_ctl"), {"-D", dataFolder(), "-w", "promote"});
}

std::vector<std::pair<std::string, std::string>> LocalCluster::options(
    const std::string& database, const std::string& user, const std::string& password) const {
    return {{"host", "127.0.0.1"}, {"port", std::to_string(_port)}, {"dbname", database},
            {"user", user},        {"password", password},          {"connect_timeout", "5"}};
}

std::vector<std::pair<std::string, std::string>> LocalCluster::ownerOptions(
    const std::string& database) const {
    return options(database, "postgres", _password);
}

}  // namespace velastra::test
