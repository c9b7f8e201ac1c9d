/*
 * Words the Portuguese notice for a till out of touch with its server, leaving out the time when
 * `lastContact` is invalid and there is nothing to format.
 */
#include "server_contact.h"

namespace velastra {

QString outOfTouchNotice(const QDateTime& lastContact) {
    if (!lastContact.isValid()) {
        return QStringLiteral(
            "Sem ligação ao servidor: as vendas das outras caixas depois da última ligação não "
            "estão incluídas.");
    }
    return QStringLiteral(
               "Sem ligação ao servidor desde %1: as vendas das outras caixas depois disso não "
               "estão incluídas.")
        .arg(lastContact.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}

}  // namespace velastra
