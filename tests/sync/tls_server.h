#pragma once

#include <QString>
#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

namespace velastra::test {

// Certificates made for the run with the openssl command line, in a folder of their own: a
// certificate authority, a server certificate for the host name "localhost" signed by it, and
// a self-signed impostor that also says "localhost".
class TestCertificates {
public:
    // Throws std::runtime_error with openssl's words when a step fails.
    TestCertificates();

    QString file(const char* name) const { return _dir.filePath(QLatin1String(name)); }
    QString caFile() const { return file("ca.pem"); }

private:
    QTemporaryDir _dir;
};

// TLS on the test run's server with the genuine certificate (or the impostor), turned on as its
// superuser while this lives; after it the server's TLS settings are its own again. The key
// goes into the server's data folder, owned by the server's user with mode 0600, as
// PostgreSQL asks.
class ServerTls {
public:
    explicit ServerTls(const TestCertificates& certificates);
    ~ServerTls();
    ServerTls(const ServerTls&) = delete;
    ServerTls& operator=(const ServerTls&) = delete;

    // Serves the certificate signed by the test's authority, or the impostor; returns once new
    // connections get it.
    void serveGenuine();
    void serveImpostor();

private:
    void serve(const char* certificate, const char* key, const QString& verifiedBy);
    QString placeInDataFolder(const char* name);

    const TestCertificates& _certificates;
    QString _dataFolder;
    std::vector<QString> _placed;
};

}  // namespace velastra::test
