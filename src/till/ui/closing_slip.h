#pragma once

#include <QString>

#include "common/record_access.h"
#include "documents/closing_slip_pdf.h"

namespace velastra {

class PrintService;
class Shop;

// The slip of a stored closing (cash_sessions.h), with the shop's name and NUIT and the
// cashier's name as they are now.
ClosingSlip closingSlipOf(Shop& shop, const Record& closing);
// Prints it on the paper roll (printOnRoll): returns the chosen printer's failure when the
// dialog had to open instead; other failures propagate.
QString printClosingSlip(Shop& shop, const Record& closing, PrintService& printService);

}  // namespace velastra
