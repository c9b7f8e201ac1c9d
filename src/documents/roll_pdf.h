#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include "documents/pdf_column.h"
#include "documents/pdf_fonts.h"

namespace velastra {

// A document for the paper roll as a PDF: one page 72.1 mm wide, exactly as tall as the
// column `layOut` fills and its 2 mm margins. Page sizes are kept in whole points, so the
// width is 204. `pageName` names the page size.
QByteArray buildRollPdf(const PdfTheme& theme, const QString& pageName,
                        const std::function<void(PdfColumn&)>& layOut);

}  // namespace velastra
