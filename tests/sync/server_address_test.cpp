// Which servers a till may reach without their CA certificate: those on this machine or on the
// shop's local network, as a table of cases.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <map>

#include "sync/server_address.h"
#include "sync/server_link.h"

namespace velastra::sync {
namespace {

struct Case {
    const char* host;
    bool local;
};

// Names as a resolver of the shop's network would give them, so that the rule for names is
// seen apart from the machine's own resolver.
QList<QHostAddress> shopResolver(const QString& name) {
    static const std::map<QString, QList<QHostAddress>> names{
        {"servidor-farmacia", {QHostAddress("192.168.1.20")}},
        {"servidor-duplo", {QHostAddress("10.0.0.7"), QHostAddress("fd00::7")}},
        {"servidor-misto", {QHostAddress("192.168.1.20"), QHostAddress("8.8.8.8")}},
        {"servidor-publico", {QHostAddress("203.0.113.5")}},
    };
    const auto found = names.find(name);
    return found == names.end() ? QList<QHostAddress>() : found->second;
}

TEST(ServerAddress, OnlyThisMachineAndTheLocalNetworkAreNearby) {
    const Case cases[] = {
        // This machine.
        {"localhost", true},
        {"LocalHost", true},
        {"127.0.0.1", true},
        {"127.45.6.7", true},
        {"::1", true},
        {"/var/run/postgresql", true},
        {"/tmp", true},
        // The local networks, at their edges.
        {"10.0.0.1", true},
        {"10.255.255.254", true},
        {"172.16.0.1", true},
        {"172.31.255.254", true},
        {"172.15.255.255", false},
        {"172.32.0.1", false},
        {"192.168.1.20", true},
        {"192.167.255.255", false},
        {"192.169.0.1", false},
        {"169.254.10.20", true},
        {"169.255.0.1", false},
        {"fc00::1", true},
        {"fd12:3456:789a::1", true},
        {"fe80::1", true},
        {"febf::1", true},
        {"fec0::1", false},
        {"::ffff:192.168.1.20", true},
        {"::ffff:8.8.8.8", false},
        // The internet.
        {"8.8.8.8", false},
        {"203.0.113.5", false},
        {"11.0.0.1", false},
        {"128.0.0.1", false},
        {"2001:db8::1", false},
        {"2001:4860:4860::8888", false},
        {"0.0.0.0", false},
        {"::", false},
        // Names: every address must be nearby, and a name that does not resolve is not.
        {"servidor-farmacia", true},
        {"servidor-duplo", true},
        {"servidor-misto", false},
        {"servidor-publico", false},
        {"servidor-desconhecido", false},
        {"var/run/postgresql", false},
        {"", false},
        // Several hosts, tried in turn by libpq: each must be nearby.
        {"localhost,192.168.1.20", true},
        {"localhost,servidor-farmacia,/tmp", true},
        {"localhost,8.8.8.8", false},
        {"servidor-farmacia,servidor-publico", false},
        {"localhost,", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLocalServerHost(QString::fromUtf8(c.host), shopResolver), c.local) << c.host;
    }
}

TEST(ServerAddress, AnAddressIsNotResolvedAsAName) {
    int asked = 0;
    const HostResolver counting = [&asked](const QString&) {
        ++asked;
        return QList<QHostAddress>{QHostAddress("192.168.1.20")};
    };
    EXPECT_FALSE(isLocalServerHost("8.8.8.8", counting));
    EXPECT_TRUE(isLocalServerHost("10.1.2.3", counting));
    EXPECT_TRUE(isLocalServerHost("localhost", counting));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(isLocalServerHost("servidor", counting));
    EXPECT_EQ(asked, 1);
}

TEST(ServerAddress, TheSystemResolverFindsThisMachineForLocalhost) {
    const QList<QHostAddress> addresses = resolveHost("localhost");
    ASSERT_FALSE(addresses.isEmpty());
    for (const QHostAddress& address : addresses) {
        EXPECT_TRUE(address.isLoopback()) << address.toString().toStdString();
        EXPECT_TRUE(isLocalAddress(address)) << address.toString().toStdString();
    }
}

TEST(ServerAddress, AStandbyIsTypedAsAnAddressWithOrWithoutItsPort) {
    struct Typed {
        const char* text;
        std::optional<std::pair<QString, int>> read;
    };
    const Typed cases[] = {
        {"", std::pair{QString(), 5432}},
        {"192.168.1.21", std::pair{QString("192.168.1.21"), 5432}},
        {"reserva:5433", std::pair{QString("reserva"), 5433}},
        {"[fd00::5]:5434", std::pair{QString("fd00::5"), 5434}},
        {"[fd00::5]", std::pair{QString("fd00::5"), 5432}},
        {"fd00::5", std::pair{QString("fd00::5"), 5432}},
        {"reserva:porta", std::nullopt},
        {"reserva:70000", std::nullopt},
        {":5433", std::nullopt},
        {"[fd00::5", std::nullopt},
        {"[fd00::5]5433", std::nullopt},
    };
    for (const Typed& typed : cases) {
        EXPECT_EQ(readServerAddress(typed.text, 5432), typed.read) << typed.text;
    }
}

}  // namespace
}  // namespace velastra::sync

// The system's resolver works inside an application, as in the program.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
