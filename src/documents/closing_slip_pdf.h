#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <utility>
#include <vector>

#include "documents/pdf_fonts.h"

namespace velastra {

// What the closing slip of a cash drawer prints.
struct ClosingSlip {
    QString shopName;
    QString shopNuit;  // empty when none
    QString till;      // "Caixa A", or empty for an unlinked till
    QString cashierName;
    QDateTime openedAt;
    QDateTime closedAt;
    double openingFloat = 0;
    qint64 salesCount = 0;
    std::vector<std::pair<QString, double>> byPayment;  // method label, total not voided
    double cashReceived = 0;
    double changeGiven = 0;
    double voidedCash = 0;
    double expected = 0;
    double counted = 0;
    double difference = 0;  // counted - expected
};

// The slip as a PDF for the paper roll (roll_pdf.h).
QByteArray buildClosingSlipPdf(const ClosingSlip& slip, const PdfTheme& theme);

// A drawer's difference with its sign: "MZN +20.00", "MZN -20.00" or "MZN 0.00".
QString differenceAmount(double difference);
// The same, saying what it is: "MZN +20.00 (sobra)", "MZN -20.00 (falta)" or "MZN 0.00".
QString differenceText(double difference);

}  // namespace velastra
