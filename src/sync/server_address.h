#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

namespace velastra::sync {

// Where a server may be reached without its certificate: on this machine or on the shop's
// local network, where the traffic does not cross the internet.

// An address of this machine (127.0.0.0/8, ::1) or of a local network (10/8, 172.16/12,
// 192.168/16, 169.254/16, fc00::/7, fe80::/10); an IPv4 address written as IPv6 counts as
// itself.
bool isLocalAddress(const QHostAddress& address);

// The addresses a host name stands for; none when it cannot be resolved.
using HostResolver = std::function<QList<QHostAddress>(const QString& name)>;
// The system's resolver, as libpq uses it.
QList<QHostAddress> resolveHost(const QString& name);

// Whether libpq's host text names only servers on this machine or on the local network: a
// Unix socket folder (starting with '/'), "localhost", a local address, or a name whose every
// address is local (a name that does not resolve is not). A list of hosts separated by commas
// counts only when each of them does.
bool isLocalServerHost(const QString& host, const HostResolver& resolve = resolveHost);

}  // namespace velastra::sync
