/*
 * Makes throwaway certificates with openssl and switches a running PostgreSQL server between them.
 * Each switch copies a certificate and its key into the server's data folder, changes the settings
 * with ALTER SYSTEM, reloads, and then polls with new connections until the change shows.
 * ServerTls keeps a reference to the TestCertificates and copies from their folder at each switch,
 * so they must outlive it. Its destructor resets the settings first and removes the copies last.
 */
#include "tls_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

#include "server_fixture.h"
#include "sync/pg_connection.h"

namespace velastra::test {

namespace {

// Works inside `folder`, so the bare file names in the arguments are read and written there. The
// channels are merged so that what openssl prints on standard error ends up in the exception; when
// the program cannot be started at all, errorString() gives the reason.
void openssl(const QString& folder, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        throw std::runtime_error("openssl " + arguments.join(' ').toStdString() +
                                 " failed: " + process.errorString().toStdString() + "\n" +
                                 process.readAll().toStdString());
    }
}

// A new key on the curve P-256, with its certificate request or self-signed certificate.
QStringList newKey(const char* keyFile) {
    // "-nodes" leaves the key unencrypted, so the server can load it without asking for a
    // passphrase.
    return {"-newkey", "ec",    "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
            keyFile,   "-days", "2"};
}

std::string firstValue(sync::PgConnection& connection, const std::string& sql) {
    return std::string(connection.exec(sql).bytes(0, 0));
}

// The test server's own options, with these added.
std::vector<std::pair<std::string, std::string>> adminOptions(
    std::vector<std::pair<std::string, std::string>> extra) {
    auto options = serverOptions("postgres");
    options.insert(options.end(), extra.begin(), extra.end());
    return options;
}

// Runs `check` on a new connection until it holds, for a few seconds: a configuration reload
// reaches the server's new connections a moment after it is asked for.
template <typename Check>
void waitUntil(const char* what, Check check) {
    const QDeadlineTimer deadline(15000);
    std::string last;
    // An exception from `check` counts as "not yet": a connection refused while the server is
    // still changing over is tried again. The last one is kept, so the final error says what stood
    // in the way.
    while (!deadline.hasExpired()) {
        try {
            if (check()) {
                return;
            }
            last = "not yet";
        } catch (const std::exception& error) {
            last = error.what();
        }
        QThread::msleep(50);
    }
    throw std::runtime_error(std::string("the test server did not ") + what + ": " + last);
}

}  // namespace

TestCertificates::TestCertificates() {
    if (!_dir.isValid()) {
        throw std::runtime_error("no temporary folder for the certificates");
    }
    const QString folder = _dir.path();
    openssl(folder, QStringList{"req", "-x509"} + newKey("ca.key") +
                        QStringList{"-subj", "/CN=Velastra test CA", "-out", "ca.pem"});
    // Only a request at this point; the certificate itself is made below, when the test's
    // authority signs it.
    openssl(folder, QStringList{"req", "-new"} + newKey("server.key") +
                        QStringList{"-subj", "/CN=localhost", "-out", "server.csr"});
    QFile extensions(file("server.ext"));
    if (!extensions.open(QIODevice::WriteOnly) ||
        extensions.write("subjectAltName=DNS:localhost\n") < 0) {
        throw std::runtime_error("server.ext: " + extensions.errorString().toStdString());
    }
    // Closed before openssl runs, so that the buffered line is in the file when it is read.
    extensions.close();
    openssl(folder,
            {"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
             "-CAcreateserial", "-days", "2", "-extfile", "server.ext", "-out", "server.crt"});
    // Carries the same host name as the genuine certificate but is signed by its own key, so only
    // the check against the authority tells the two apart.
    openssl(folder, QStringList{"req", "-x509"} + newKey("impostor.key") +
                        QStringList{"-subj", "/CN=localhost", "-addext",
                                    "subjectAltName=DNS:localhost", "-out", "impostor.crt"});
}

ServerTls::ServerTls(const TestCertificates& certificates) : _certificates(certificates) {
    sync::PgConnection admin(serverOptions("postgres"));
    // The server is asked where its folder is, and the files are then copied there directly, so it
    // must run on a file system this program can write to.
    _dataFolder = QString::fromStdString(firstValue(admin, "SHOW data_directory"));
    serveGenuine();
}

ServerTls::~ServerTls() {
    try {
        sync::PgConnection admin(serverOptions("postgres"));
        // One at a time: ALTER SYSTEM runs outside a transaction only.
        for (const char* setting : {"ssl", "ssl_cert_file", "ssl_key_file"}) {
            admin.run(std::string("ALTER SYSTEM RESET ") + setting);
        }
        admin.run("SELECT pg_reload_conf()");
        // Connects with TLS disabled, so the check does not depend on the encryption being turned
        // off. It needs a new connection each time because the reload reaches the server's
        // processes a little later.
        waitUntil("turn TLS off", [] {
            sync::PgConnection plain(adminOptions({{"sslmode", "disable"}}));
            return firstValue(plain, "SHOW ssl") == "off";
        });
    } catch (const std::exception& error) {
        // An exception must not leave a destructor, so the trouble is reported as a test failure
        // instead.
        ADD_FAILURE() << "TLS stayed on: " << error.what();
    }
    // Last, because the server looks for these files at a reload or restart as long as its
    // settings name them. A path is listed once for each time it was placed; removing it again
    // does nothing.
    for (const QString& path : _placed) {
        QFile::remove(path);
    }
}

void ServerTls::serveGenuine() {
    serve("server.crt", "server.key", _certificates.caFile());
}

void ServerTls::serveImpostor() {
    // Self-signed: it is its own authority.
    serve("impostor.crt", "impostor.key", _certificates.file("impostor.crt"));
}

QString ServerTls::placeInDataFolder(const char* name) {
    // The prefix keeps the copies apart from files the server may have of its own: "server.key"
    // becomes "velastra-test-server.key", so the removal below cannot hit the server's
    // "server.key".
    const QString placed = QDir(_dataFolder).filePath(QStringLiteral("velastra-test-") + name);
    // QFile::copy() does not overwrite, and a copy from an earlier switch or run may still be
    // there.
    QFile::remove(placed);
    if (!QFile::copy(_certificates.file(name), placed)) {
        throw std::runtime_error("cannot copy " + std::string(name) + " to " +
                                 placed.toStdString());
    }
    // Noted as soon as the copy exists, before the change of owner, which can throw.
    _placed.push_back(placed);
    QFile::setPermissions(placed, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Run as root, the server runs as its own user: the key must be that user's.
    struct stat folder {};
    // The data folder's owner stands for the server's user. Without root the copy keeps the user
    // running the tests as its owner.
    if (::geteuid() == 0 && ::stat(_dataFolder.toLocal8Bit().constData(), &folder) == 0 &&
        ::chown(placed.toLocal8Bit().constData(), folder.st_uid, folder.st_gid) != 0) {
        throw std::runtime_error("cannot hand " + placed.toStdString() + " to the server's user");
    }
    return QFileInfo(placed).fileName();
}

void ServerTls::serve(const char* certificate, const char* key, const QString& verifiedBy) {
    const QString certificateName = placeInDataFolder(certificate);
    const QString keyName = placeInDataFolder(key);
    sync::PgConnection admin(serverOptions("postgres"));
    // Relative to the data folder.
    admin.run("ALTER SYSTEM SET ssl_cert_file = '" + certificateName.toStdString() + "'");
    admin.run("ALTER SYSTEM SET ssl_key_file = '" + keyName.toStdString() + "'");
    admin.run("ALTER SYSTEM SET ssl = on");
    // The settings written above take effect only at this reload, so certificate, key and TLS
    // itself change together, with both files already in place.
    admin.run("SELECT pg_reload_conf()");
    // A new connection that trusts only this certificate's authority gets through.
    waitUntil("serve the certificate", [&verifiedBy] {
        // "verify-ca" checks the authority but not the host name, so any address in the test's
        // options will do. After a switch to the impostor, for example, a connection still given
        // the genuine certificate fails against impostor.crt, and waitUntil() tries again.
        return !sync::PgConnection(adminOptions({{"sslmode", "verify-ca"},
                                                 {"sslrootcert", verifiedBy.toStdString()}}))
                    .isBroken();
    });
}

}  // namespace velastra::test
