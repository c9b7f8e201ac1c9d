// A till's link to a server beyond the shop: encrypted and verified against the server's CA
// certificate, with certificates made by openssl for the run and TLS turned on at the test
// server; without a CA the till links only to a server nearby that the administrator vouches
// for, says that server is not verified, and still encrypts when the server offers it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <memory>

#include "server_fixture.h"
#include "store/settings_keys.h"
#include "sync/link_safety.h"
#include "sync/server_link.h"
#include "sync/sync_controller.h"
#include "sync/sync_cycle.h"
#include "sync/till_link.h"
#include "tls_server.h"

namespace velastra::test {
namespace {

const QString kCertificateRefused =
    QStringLiteral("O certificado do servidor não foi aceite: a ligação foi recusada.");
const QString kCaUnreadable = QStringLiteral("O certificado do servidor (CA) não pôde ser lido.");
const QString kNotNearby = QStringLiteral(
    "Sem o certificado do servidor (CA), só é possível ligar a um servidor nesta "
    "máquina ou na rede local.");
const QString kNotConfirmed = QStringLiteral(
    "Confirme que o servidor está nesta máquina ou na rede local, ou indique o "
    "certificado do servidor (CA).");

// The sentence the user would read for what `action` throws; empty when it throws nothing.
QString refusalOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const sync::LinkRefusal& refusal) {
        return refusal.message();
    } catch (const std::exception& error) {
        return sync::serverFailureMessage(error);
    }
    return {};
}

// Whether the server sees this connection encrypted.
bool encrypted(sync::PgConnection& connection) {
    return connection.exec("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")
               .bytes(0, 0) == std::string_view("\x01", 1);
}

// The names of a stored link's fields, in their order.
std::vector<std::string> storedFields(Shop& shop) {
    std::vector<std::string> names;
    const std::optional<Record> stored =
        asRecord(shop.box(settings::kBox)->read(settings::kServerLink));
    for (const auto& [key, value] : stored.value()) {
        names.push_back(key.text());
    }
    return names;
}

class TlsLink : public ServerTest {
protected:
    static void SetUpTestSuite() { certificates = std::make_unique<TestCertificates>(); }
    static void TearDownTestSuite() { certificates.reset(); }

    void SetUp() override {
        ServerTest::SetUp();
        tls = std::make_unique<ServerTls>(*certificates);
    }
    void TearDown() override {
        _controllers.clear();
        tls.reset();
        ServerTest::TearDown();
    }

    // The link an administrator types for the till: the test's server by `host`, with the CA
    // file or without.
    sync::ServerLink typedLink(const QString& code, const QString& host,
                               const QString& caFile = {}) {
        const auto options = serverOptions(_database);
        TestTill& typedFor = till(code);
        typedFor.makeAccount();
        sync::ServerLink link;
        link.host = host;
        link.port = std::stoi(options[1].second);
        link.user = QString::fromStdString(typedFor.account());
        link.database = QString::fromStdString(_database);
        link.tillCode = code;
        link.caFile = caFile;
        return link;
    }

    // Links as the "Servidor" screen does: the link is checked, then a connection is made from
    // its own options with the typed password.
    void linkAsTheScreenDoes(TestTill& at, const sync::ServerLink& link,
                             bool confirmedNearby = false) {
        sync::checkLinkSafety(link, confirmedNearby);
        const QString password = QString::fromStdString(till(link.tillCode).password());
        sync::PgConnection connection(link.linkingOptions(password));
        sync::linkTill(at.shop(), connection, link, password, at.passwordFile());
    }

    // A connection made from the till's stored link, as its exchange makes one.
    static std::unique_ptr<sync::PgConnection> connectAsLinked(TestTill& till) {
        const std::optional<sync::ServerLink> link = sync::readServerLink(till.shop());
        if (!link) {
            throw std::runtime_error("the till is not linked");
        }
        return std::make_unique<sync::PgConnection>(link->connectionOptions(till.passwordFile()));
    }

    // The till's exchange as the program runs it.
    sync::SyncController& start(TestTill& till) {
        _controllers.push_back(
            std::make_unique<sync::SyncController>(till.shop(), till.passwordFile()));
        return *_controllers.back();
    }

    // The server's connections of the till's exchange: how many, and how many encrypted.
    std::pair<std::int64_t, std::int64_t> tillConnections(const QString& code) const {
        const sync::PgResult counts = connect()->exec(
            "SELECT count(*), count(*) FILTER (WHERE ssl) FROM pg_stat_activity "
            "JOIN pg_stat_ssl USING (pid) WHERE application_name = $1",
            {sync::PgParam::text("velastra-" + code.toStdString())});
        return {counts.number(0, 0), counts.number(0, 1)};
    }

    // The server's rows of the record with this key.
    int serverRows(const QString& key) const {
        return connect()
            ->exec("SELECT 1 FROM velastra.records WHERE key = $1",
                   {sync::PgParam::text(key.toStdString())})
            .rows();
    }

    static inline std::unique_ptr<TestCertificates> certificates;
    std::unique_ptr<ServerTls> tls;
    std::vector<std::unique_ptr<sync::SyncController>> _controllers;
};

TEST_F(TlsLink, LinkedWithTheCaToLocalhostTheTillSyncsEncryptedThroughItsOwnCopy) {
    TestTill& a = till("A");
    const QString product = a.addProduct("Paracetamol 500mg", 20);
    // The administrator's download of the server's CA, moved away after linking.
    auto downloads = std::make_unique<QTemporaryDir>();
    const QString original = downloads->filePath("servidor-ca.pem");
    ASSERT_TRUE(QFile::copy(certificates->caFile(), original));

    ASSERT_EQ(refusalOf([&] { linkAsTheScreenDoes(a, typedLink("A", "localhost", original)); }),
              "");

    const std::optional<sync::ServerLink> stored = sync::readServerLink(a.shop());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->caFile, sync::serverCaCopy(a.passwordFile()));
    EXPECT_EQ(QFileInfo(stored->caFile).dir(), QFileInfo(a.passwordFile()).dir());
    QFile copy(stored->caFile);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    QFile ca(certificates->caFile());
    ASSERT_TRUE(ca.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), ca.readAll());
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_EQ(copy.permissions() & others, QFileDevice::Permissions());
    EXPECT_EQ(storedFields(a.shop()).back(), "ca") << "after the fields stored before";
    downloads.reset();
    ASSERT_FALSE(QFile::exists(original));

    const std::unique_ptr<sync::PgConnection> connection = connectAsLinked(a);
    EXPECT_TRUE(encrypted(*connection));
    EXPECT_GT(sync::syncOnce(a.shop(), *connection, "A").sent, 0u);
    EXPECT_EQ(serverRows(product), 1) << "the product reached the server";

    // The program's own exchange, on its worker thread, is encrypted too.
    sync::SyncController& atA = start(a);
    ASSERT_TRUE(waitFor([&] { return atA.statusText() == "Servidor: ligado"; }))
        << atA.statusText().toStdString();
    const auto [connections, encryptedOnes] = tillConnections("A");
    EXPECT_GE(connections, 1);
    EXPECT_EQ(encryptedOnes, connections);
}

TEST_F(TlsLink, AnAddressTheCertificateDoesNotNameIsRefused) {
    TestTill& a = till("A");
    const sync::ServerLink byAddress = typedLink("A", "127.0.0.1", certificates->caFile());
    try {
        sync::PgConnection connection(
            byAddress.linkingOptions(QString::fromStdString(a.password())));
        FAIL() << "connected to 127.0.0.1 with a certificate for localhost";
    } catch (const sync::PgError& error) {
        EXPECT_TRUE(error.isCertificateRefused()) << error.what();
        EXPECT_NE(std::string(error.what()).find("does not match host name"), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(refusalOf([&] { linkAsTheScreenDoes(a, byAddress); }), kCertificateRefused);
    EXPECT_FALSE(sync::readServerLink(a.shop()));
}

TEST_F(TlsLink, AnImpostorIsRefusedAtLinkingAndAtTheLinkedTillsExchange) {
    TestTill& a = till("A");
    TestTill& b = till("B");
    linkAsTheScreenDoes(a, typedLink("A", "localhost", certificates->caFile()));
    sync::SyncController& atA = start(a);
    ASSERT_TRUE(waitFor([&] { return atA.statusText() == "Servidor: ligado"; }))
        << atA.statusText().toStdString();
    const std::int64_t before = serverRecords();

    tls->serveImpostor();
    EXPECT_EQ(refusalOf([&] {
                  linkAsTheScreenDoes(b, typedLink("B", "localhost", certificates->caFile()));
              }),
              kCertificateRefused);
    EXPECT_FALSE(sync::readServerLink(b.shop()));

    const QString product = a.addProduct("Ibuprofeno 400mg", 10);
    EXPECT_EQ(refusalOf([&] { connectAsLinked(a); }), kCertificateRefused);
    // The exchange's open connection was made before the switch: cut, it is made again.
    connect()->run(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
        "WHERE application_name = 'velastra-A'");
    EXPECT_TRUE(waitFor([&] {
        return atA.statusText() ==
               QString(kCertificateRefused) +
                   QString(" %1 registos por enviar.").arg(sync::unsentCount(a.shop()));
    })) << atA.statusText().toStdString();
    EXPECT_EQ(serverRecords(), before) << "nothing was sent to the impostor";

    // The genuine server again: the till goes on as before.
    tls->serveGenuine();
    EXPECT_TRUE(waitFor([&] { return atA.statusText() == "Servidor: ligado"; }))
        << atA.statusText().toStdString();
    EXPECT_TRUE(waitFor([&] { return serverRecords() > before; }));
    EXPECT_EQ(serverRows(product), 1);
}

TEST_F(TlsLink, WithoutCaOnlyAServerNearbyAndConfirmedIsLinkedAndEncryptedAsTheServerOffers) {
    TestTill& a = till("A");
    // Refused before any connection: the check is given no connection to make.
    for (const char* far : {"8.8.8.8", "203.0.113.5", "2001:db8::5"}) {
        EXPECT_EQ(refusalOf([&] { sync::checkLinkSafety(typedLink("A", far), true); }), kNotNearby)
            << far;
    }
    EXPECT_EQ(refusalOf([&] { sync::checkLinkSafety(typedLink("A", "localhost"), false); }),
              kNotConfirmed);
    EXPECT_EQ(refusalOf([&] { linkAsTheScreenDoes(a, typedLink("A", "localhost"), false); }),
              kNotConfirmed);
    EXPECT_FALSE(sync::readServerLink(a.shop()));

    ASSERT_EQ(refusalOf([&] { linkAsTheScreenDoes(a, typedLink("A", "localhost"), true); }), "");
    EXPECT_EQ(sync::readServerLink(a.shop())->caFile, "");
    EXPECT_FALSE(QFile::exists(sync::serverCaCopy(a.passwordFile())));
    a.addProduct("Aspirina", 5);
    // Unverified, but never plain by choice: the server offers encryption, and it is taken.
    const std::unique_ptr<sync::PgConnection> connection = connectAsLinked(a);
    EXPECT_TRUE(encrypted(*connection));
    EXPECT_GT(sync::syncOnce(a.shop(), *connection, "A").sent, 0u);
    sync::SyncController& atA = start(a);
    ASSERT_TRUE(waitFor([&] { return atA.statusText() == "Servidor: ligado"; }))
        << atA.statusText().toStdString();
    const auto [connections, encryptedOnes] = tillConnections("A");
    EXPECT_GE(connections, 1);
    EXPECT_EQ(encryptedOnes, connections);
}

TEST_F(TlsLink, AnUnreadableCaFileHasASentenceOfItsOwn) {
    TestTill& a = till("A");
    QTemporaryDir folder;
    EXPECT_EQ(refusalOf([&] {
                  linkAsTheScreenDoes(a, typedLink("A", "localhost", folder.filePath("nada.pem")));
              }),
              kCaUnreadable);
    // A file that holds no certificate: libpq cannot read one from it.
    const QString notACertificate = folder.filePath("notas.pem");
    QFile notes(notACertificate);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("Servidor da farmácia\n");
    notes.close();
    EXPECT_EQ(
        refusalOf([&] { linkAsTheScreenDoes(a, typedLink("A", "localhost", notACertificate)); }),
        kCaUnreadable);
    EXPECT_FALSE(sync::readServerLink(a.shop()));

    // A linked till whose copy is gone.
    linkAsTheScreenDoes(a, typedLink("A", "localhost", certificates->caFile()));
    ASSERT_TRUE(QFile::remove(sync::readServerLink(a.shop())->caFile));
    EXPECT_EQ(refusalOf([&] { connectAsLinked(a); }), kCaUnreadable);
}

TEST_F(TlsLink, ALinkStoredBeforeStaysAsItWasAndKeepsWorking) {
    TestTill& a = till("A");
    a.link();  // as tills were linked before: no CA
    const Value before = a.shop().box(settings::kBox)->read(settings::kServerLink).value();
    EXPECT_EQ(storedFields(a.shop()),
              (std::vector<std::string>{"host", "port", "database", "user", "till", "token", "shop",
                                        "branch", "branchName", "editsChain"}));
    sync::writeServerLink(a.shop(), *sync::readServerLink(a.shop()));
    EXPECT_EQ(a.shop().box(settings::kBox)->read(settings::kServerLink).value(), before);

    a.addProduct("Benuron", 3);
    // Stored as it was, it now takes the encryption the server offers.
    const std::unique_ptr<sync::PgConnection> connection = connectAsLinked(a);
    EXPECT_TRUE(encrypted(*connection));
    EXPECT_GT(sync::syncOnce(a.shop(), *connection, "A").sent, 0u);
}

}  // namespace
}  // namespace velastra::test
