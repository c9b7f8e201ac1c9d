// The libpq options a till's link is made with: verified against the server's CA when the
// till has it, and without it still encrypted whenever the server offers it, never plain.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "sync/server_link.h"

namespace velastra::sync {
namespace {

// Checks the connection options built from a link's settings, once for each row of a table of CA
// file and standby host. The lists from connectionOptions and linkingOptions are both turned into
// maps and held to the same expectations. The conversion also fails the test when an option name
// is given twice, which a map alone would hide.
std::map<std::string, std::string> byName(
    const std::vector<std::pair<std::string, std::string>>& options) {
    std::map<std::string, std::string> named;
    for (const auto& [name, value] : options) {
        EXPECT_TRUE(named.emplace(name, value).second) << name << " given twice";
    }
    return named;
}

TEST(ServerLinkOptions, WithoutTheCaTheLinkPrefersEncryptionAndWithItVerifiesTheServer) {
    struct Case {
        const char* what;
        QString caFile;
        QString standby;
        const char* sslmode;
    };
    const Case cases[] = {
        {"no CA", {}, {}, "prefer"},
        {"no CA, with a standby", {}, "192.168.1.11", "prefer"},
        {"the CA", "/home/caixa/.config/velastra/server-ca.pem", {}, "verify-full"},
        {"the CA, with a standby", "/home/caixa/.config/velastra/server-ca.pem", "10.0.0.2",
         "verify-full"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        ServerLink link;
        link.host = "192.168.1.10";
        link.database = "farmacia";
        link.user = "velastra_loja_a";
        link.tillCode = "A";
        link.caFile = each.caFile;
        link.standbyHost = each.standby;
        for (const auto& options : {byName(link.connectionOptions("/tmp/server.pgpass")),
                                    byName(link.linkingOptions("x"))}) {
            // at() throws on a missing name, so an option left out fails the test as surely as a
            // wrong value.
            EXPECT_EQ(options.at("sslmode"), each.sslmode);
            // Without a CA the option must be absent, not merely empty.
            if (each.caFile.isEmpty()) {
                EXPECT_FALSE(options.contains("sslrootcert"));
            } else {
                EXPECT_EQ(options.at("sslrootcert"), each.caFile.toStdString());
            }
        }
    }
}

}  // namespace
}  // namespace velastra::sync
