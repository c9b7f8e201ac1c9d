/*
 * Decides whether a server's host text stays on this machine or the local network. The text is
 * split at its commas, and a part is judged as a socket folder, "localhost", a literal address or,
 * failing those, a name handed to the resolver. Addresses from either source are tested against
 * one fixed list of subnets. The first part or address that fails settles the answer as false.
 */
#include "server_address.h"

#include <QHostInfo>

#include <utility>

namespace velastra::sync {

namespace {

using Subnet = std::pair<QHostAddress, int>;

const QList<Subnet>& localSubnets() {
    static const QList<Subnet> subnets = [] {
        QList<Subnet> parsed;
        for (const char* text : {"127.0.0.0/8", "10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16",
                                 "169.254.0.0/16", "::1/128", "fc00::/7", "fe80::/10"}) {
            parsed.push_back(QHostAddress::parseSubnet(QLatin1String(text)));
        }
        return parsed;
    }();
    return subnets;
}

bool isLocalHost(const QString& host, const HostResolver& resolve) {
    if (host.startsWith(QLatin1Char('/')) ||
        host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (const QHostAddress literal(host); !literal.isNull()) {
        return isLocalAddress(literal);
    }
    // split keeps empty parts, so "localhost," ends in one: it names no host and makes the whole
    // list fail.
    if (host.isEmpty()) {
        return false;
    }
    const QList<QHostAddress> addresses = resolve(host);
    // Without this test the loop below would have nothing to refuse, and an unresolved name would
    // count as local.
    if (addresses.isEmpty()) {
        return false;
    }
    for (const QHostAddress& address : addresses) {
        if (!isLocalAddress(address)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool isLocalAddress(const QHostAddress& address) {
    QHostAddress plain = address;
    bool isIPv4 = false;
    // "::ffff:192.168.1.2" is 192.168.1.2 on the wire.
    if (const quint32 v4 = address.toIPv4Address(&isIPv4); isIPv4) {
        // isInSubnet is false across protocols, so the mapped form would miss the IPv4 networks.
        plain = QHostAddress(v4);
    }
    for (const auto& [network, length] : localSubnets()) {
        if (plain.isInSubnet(network, length)) {
            return true;
        }
    }
    return false;
}

QList<QHostAddress> resolveHost(const QString& name) {
    const QHostInfo info = QHostInfo::fromName(name);
    return info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>();
}

bool isLocalServerHost(const QString& host, const HostResolver& resolve) {
    // Each as libpq reads it, spaces and all.
    for (const QString& one : host.split(QLatin1Char(','))) {
        if (!isLocalHost(one, resolve)) {
            return false;
        }
    }
    return true;
}

}  // namespace velastra::sync
