/*
 * Lays out the closing slip of a cash drawer from top to bottom and words the drawer's difference.
 * The builder hands the layout to the roll PDF as a callback, which fills a column with the
 * heading, the session, the sales and the cash count. Signs are decided on whole cents, both on
 * the slip and in the difference texts, so the two agree on what counts as zero.
 */
#include "closing_slip_pdf.h"

#include "common/money.h"
#include "common/utils.h"
#include "documents/pdf_column.h"
#include "documents/roll_pdf.h"

namespace velastra {
namespace {

QString moment(const QDateTime& at) {
    return Utils::dateYmd(at) + QStringLiteral("  ") + Utils::timeHm(at);
}

// Prints the amounts as the slip carries them: the expected cash and the difference are not worked
// out again here, so whoever fills the slip must keep them consistent with the lines above them.
void layOut(PdfColumn& column, const ClosingSlip& slip) {
    column.text(slip.shopName, 14, true, Qt::AlignHCenter);
    if (!slip.shopNuit.isEmpty()) {
        column.text(QStringLiteral("NUIT: ") + slip.shopNuit, 9, false, Qt::AlignHCenter);
    }
    column.gap(6);
    column.text(QStringLiteral("Fecho de caixa"), 12, true, Qt::AlignHCenter);
    if (!slip.till.isEmpty()) {
        column.text(slip.till, 9, false, Qt::AlignHCenter);
    }
    column.divider();
    column.row(QStringLiteral("Operador"), slip.cashierName, false, 9);
    column.row(QStringLiteral("Abertura"), moment(slip.openedAt), false, 9);
    column.row(QStringLiteral("Fecho"), moment(slip.closedAt), false, 9);
    column.divider();
    column.row(QStringLiteral("Vendas"), QString::number(slip.salesCount));
    for (const auto& [label, total] : slip.byPayment) {
        column.row(QStringLiteral("  ") + label, Utils::money(total));
    }
    column.divider();
    column.row(QStringLiteral("Fundo de caixa"), Utils::money(slip.openingFloat));
    column.row(QStringLiteral("+ Recebido em dinheiro"), Utils::money(slip.cashReceived));
    column.row(QStringLiteral("- Trocos"), Utils::money(slip.changeGiven));
    column.row(QStringLiteral("- Vendas anuladas"), Utils::money(slip.voidedCash));
    column.row(QStringLiteral("Dinheiro esperado"), Utils::money(slip.expected), true);
    column.row(QStringLiteral("Dinheiro contado"), Utils::money(slip.counted), true);
    column.row(QStringLiteral("Diferença"), differenceAmount(slip.difference), true, 11);
    // Counted 480 against expected 500 gives -2000 cents and the line for missing money; a
    // difference of zero cents prints neither line.
    if (const qint64 cents = money::toCents(slip.difference); cents != 0) {
        column.text(cents < 0 ? QStringLiteral("Falta dinheiro na gaveta")
                              : QStringLiteral("Sobra dinheiro na gaveta"),
                    10, true, Qt::AlignHCenter);
    }
    column.gap(18);
    column.text(QStringLiteral("Assinatura: ____________________"), 9, false, Qt::AlignLeft);
    column.gap(6);
}

}  // namespace

QByteArray buildClosingSlipPdf(const ClosingSlip& slip, const PdfTheme& theme) {
    return buildRollPdf(theme, QStringLiteral("Fecho de caixa"),
                        [&slip](PdfColumn& column) { layOut(column, slip); });
}

QString differenceAmount(double difference) {
    const qint64 cents = money::toCents(difference);
    // Utils::money writes a minus but no plus, so a surplus is formatted here: 20 becomes 2000
    // cents, then "MZN +20.00". Zero goes through Utils::money, which drops the sign of a negative
    // zero.
    return cents > 0 ? QStringLiteral("MZN +%1").arg(money::fromCents(cents), 0, 'f', 2)
                     : Utils::money(difference);
}

QString differenceText(double difference) {
    const qint64 cents = money::toCents(difference);
    return differenceAmount(difference) + (cents > 0   ? QStringLiteral(" (sobra)")
                                           : cents < 0 ? QStringLiteral(" (falta)")
                                                       : QString());
}

}  // namespace velastra
