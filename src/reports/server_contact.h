#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velastra {

// How current a linked till's copy of the other tills' records is: the reports say what they
// cannot see while the till is out of touch with its server.
class ServerContact {
public:
    virtual ~ServerContact() = default;

    // While a linked till is out of touch with its server: when it last finished an exchange
    // with it (invalid when that is not known). Nothing while in touch, and on a till never
    // linked.
    virtual std::optional<QDateTime> outOfTouchSince() const = 0;
};

// What the reports say of a till out of touch since `lastContact` (invalid: not known):
// "Sem ligação ao servidor desde 18/12/2026 14:05: as vendas das outras caixas depois disso
// não estão incluídas."
QString outOfTouchNotice(const QDateTime& lastContact);

}  // namespace velastra
