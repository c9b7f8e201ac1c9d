/*
 * Turns one movement record into the icon, texts and colours of a list row. The sign of the
 * quantity picks the arrow and the colour, which the icon and the trailing number share. The
 * subtitle grows from left to right: reason, user and time first, then the lots and the supplier
 * when there are any. The user's name comes from the caller's map, so nothing is looked up
 * elsewhere for it.
 */
#include "movement_row.h"

#include "common/utils.h"
#include "products/lots.h"
#include "ui/theme.h"

namespace velastra {

ui::ListRow movementRow(const Record& movement, const QHash<QString, QString>& userNames) {
    const qint64 change = fieldWhole(movement, "quantityChange", 0);
    const bool incoming = change > 0;
    const QColor color = QColor::fromRgba(incoming ? ui::kGreen : ui::kRed);
    const Value* name = movement.get("productName");
    const QDateTime moment = Utils::parseTimestamp(fieldText(movement, "date"));

    ui::ListRow row;
    row.icon = incoming ? ui::Icon::ArrowDownward : ui::Icon::ArrowUpward;
    row.iconColor = color;
    row.badge = true;
    // The placeholder stands in for a missing or null name only; a name stored as empty text is
    // not replaced.
    row.title = name == nullptr || name->isNull() ? QStringLiteral("Produto Desconhecido")
                                                  : fieldText(movement, "productName");
    row.subtitle =
        QStringLiteral("Razão: ") + fieldText(movement, "reason") + QStringLiteral(" • Por: ") +
        userNames.value(fieldText(movement, "userId"), QStringLiteral("Desconhecido")) +
        QStringLiteral(" • ") +
        (moment.isValid() ? Utils::dateYmd(moment) + QLatin1Char(' ') + Utils::timeHm(moment)
                          : QString());
    // The lots it moved, and the supplier of a delivery.
    QStringList lots;
    for (const LotUnits& moved : lotPartsOf(movement.get(kLotsField))) {
        if (!moved.code.isEmpty()) {
            lots << moved.code;
        }
    }
    // Parts without a code were skipped, so a movement with only such parts names no lot. A1 alone
    // gives " • Lote A1", A1 and B2 give " • Lotes A1, B2".
    if (!lots.isEmpty()) {
        row.subtitle +=
            (lots.size() == 1 ? QStringLiteral(" • Lote ") : QStringLiteral(" • Lotes ")) +
            lots.join(QStringLiteral(", "));
    }
    if (const QString supplier = fieldText(movement, kSupplierField); !supplier.isEmpty()) {
        row.subtitle += QStringLiteral(" • ") + supplier;
    }
    // A negative number brings its own sign, so only the plus is added: 24 becomes "+24" and -3
    // stays "-3".
    row.trailing = (incoming ? QStringLiteral("+") : QString()) + QString::number(change);
    row.trailingColor = color;
    row.trailingPixelSize = 16;
    return row;
}

}  // namespace velastra
