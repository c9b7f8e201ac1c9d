#pragma once

#include <QByteArray>

#include "documents/pdf_fonts.h"
#include "documents/receipt_content.h"

namespace velastra {

// The receipt as a PDF: one page 72.1 mm wide, for a paper roll, exactly as tall as its
// content and its 2 mm margins. Page sizes are kept in whole points, so the width is 204.
QByteArray buildReceiptPdf(const ReceiptContent& content, const PdfTheme& theme);

}  // namespace velastra
