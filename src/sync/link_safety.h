#pragma once

#include "server_link.h"

namespace velastra::sync {

// Refuses, before any connection is made, a link that the till could not trust: without the
// server's CA certificate the server cannot be verified (the link is encrypted only when it
// offers it), so the server must be on this machine or on the local network and the
// administrator must have confirmed it (`confirmedNearby`); with one, its file must be
// readable. Throws LinkRefusal with the sentence the form shows.
void checkLinkSafety(const ServerLink& link, bool confirmedNearby);

}  // namespace velastra::sync
