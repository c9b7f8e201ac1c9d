/*
 * Judges a link by its settings alone: returning means accepted, and the first rule that fails
 * throws.
 */
#include "link_safety.h"

#include <QFile>

#include "server_address.h"
#include "till_link.h"

namespace velastra::sync {

void checkLinkSafety(const ServerLink& link, bool confirmedNearby) {
    if (!link.caFile.isEmpty()) {
        if (QFile file(link.caFile); !file.open(QIODevice::ReadOnly)) {
            throw LinkRefusal(QStringLiteral("O certificado do servidor (CA) não pôde ser lido."));
        }
        // With a readable CA file, neither the hosts nor the confirmation matter.
        return;
    }
    // A local host with a remote standby is refused too; an empty standby is not checked.
    if (!isLocalServerHost(link.host) ||
        (!link.standbyHost.isEmpty() && !isLocalServerHost(link.standbyHost))) {
        throw LinkRefusal(
            QStringLiteral("Sem o certificado do servidor (CA), só é possível ligar a um servidor "
                           "nesta máquina ou na rede local."));
    }
    if (!confirmedNearby) {
        throw LinkRefusal(
            QStringLiteral("Confirme que o servidor está nesta máquina ou na rede local, ou "
                           "indique o certificado do servidor (CA)."));
    }
}

}  // namespace velastra::sync
