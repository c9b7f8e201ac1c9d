#pragma once

#include <QPainter>
#include <QString>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "documents/pdf_fonts.h"
#include "reports/pdf_table.h"
#include "reports/pdf_text_block.h"

class QPdfWriter;

namespace velastra {

// Content flowing down the pages of a PDF writer, inside the page margins, from top to
// bottom: paragraphs, gaps and tables. A block that does not fit in what is left of a page
// starts the next page; a table continues on the next page row by row and repeats its header
// row there. Sizes are in points; text is black. Given the number of pages, each page gets
// "Página n de N" in its bottom margin; the number comes from an earlier flow of the same
// content, since a page cannot be drawn again once the next one has started.
class PdfPageFlow final {
public:
    // Starts painting the writer's first page; the writer's page layout must be set.
    PdfPageFlow(QPdfWriter& writer, const PdfTheme& theme, int numberedPages = 0);
    ~PdfPageFlow();
    PdfPageFlow(const PdfPageFlow&) = delete;
    PdfPageFlow& operator=(const PdfPageFlow&) = delete;

    // A left-aligned paragraph across the full width, wrapped when too long.
    void text(const QString& text, double size, bool bold);
    // A paragraph kept on one page together with the gaps after it and the start of the
    // table that follows (its header and first row).
    void heading(const QString& text, double size, bool bold);
    void gap(double points);
    void table(const PdfTableData& data, const PdfTableLook& look = {});
    // Ends the last page; nothing may be added afterwards.
    void finish();
    // The pages begun so far.
    int pageCount() const { return _page; }

private:
    struct Block {
        double height;
        std::function<void(double top)> draw;
    };

    const PdfTextStyle& style(double size, bool bold);
    Block paragraph(const QString& text, double size, bool bold);
    // Places what was kept back, on a new page unless it fits here with `followingHeight`.
    void placeKept(double followingHeight);
    void place(const Block& block);
    void newPage();
    void footer();

    QPdfWriter& _writer;
    PdfTheme _theme;
    QPainter _painter;
    double _scale;   // device units per point
    double _width;   // of the content, in device units
    double _bottom;  // the content's height on a page, in device units
    double _y = 0;   // where the next block goes, from the content's top
    int _page = 1;
    int _numberedPages;
    std::vector<Block> _kept;
    std::map<std::pair<double, bool>, PdfTextStyle> _styles;
};

}  // namespace velastra
