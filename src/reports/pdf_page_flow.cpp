/*
 * Places blocks down the pages of a PDF writer and starts a new page when one does not fit. `_y`
 * is the shared cursor, in device units from the top of the content area. Headings, and gaps that
 * follow them, wait in `_kept` until a paragraph, a table or finish() places them, so their page
 * is chosen together with what follows. Each page's footer is drawn just before the page is left,
 * and finish() has to be the last call.
 */
#include "pdf_page_flow.h"

#include <QPdfWriter>

#include <memory>
#include <optional>
#include <stdexcept>

namespace velastra {

namespace {

constexpr double kFooterSize = 8.0;
constexpr double kFooterGap = 6.0;  // points between the content's foot and the footer

}  // namespace

PdfPageFlow::PdfPageFlow(QPdfWriter& writer, const PdfTheme& theme, int numberedPages)
    : _writer(writer),
      _theme(theme),
      _scale(writer.resolution() / 72.0),
      _numberedPages(numberedPages) {
    // Only the size is used: the painter's origin is already the top left corner inside the
    // margins. The layout is read once, so it must not change afterwards.
    const QRectF content = writer.pageLayout().paintRect(QPageLayout::Point);
    _width = content.width() * _scale;
    _bottom = content.height() * _scale;
    if (!_painter.begin(&_writer)) {
        throw std::runtime_error("The PDF document could not be started.");
    }
    _painter.setPen(Qt::black);
}

// Ends the painting when finish() was not reached, for instance because a page could not be
// started.
PdfPageFlow::~PdfPageFlow() {
    if (_painter.isActive()) {
        _painter.end();
    }
}

// Styles are built once per size and weight. References into a std::map stay valid when entries
// are added, which table() relies on when it asks for two styles in a row.
const PdfTextStyle& PdfPageFlow::style(double size, bool bold) {
    const auto key = std::make_pair(size, bold);
    auto found = _styles.find(key);
    if (found == _styles.end()) {
        found = _styles.try_emplace(key, _theme.font(size, bold), _writer).first;
    }
    return found->second;
}

PdfPageFlow::Block PdfPageFlow::paragraph(const QString& text, double size, bool bold) {
    const PdfTextStyle& s = style(size, bold);
    // Shared, because std::function needs a callable that can be copied; the block lives on until
    // it is drawn, perhaps much later from `_kept`.
    auto block = std::make_shared<PdfTextBlock>(text, s, _writer, _width, Qt::AlignLeft);
    return Block{block->height(),
                 [this, block](double top) { block->draw(_painter, QPointF(0, top)); }};
}

void PdfPageFlow::text(const QString& text, double size, bool bold) {
    const Block block = paragraph(text, size, bold);
    placeKept(block.height);
    place(block);
}

void PdfPageFlow::heading(const QString& text, double size, bool bold) {
    _kept.push_back(paragraph(text, size, bold));
}

void PdfPageFlow::gap(double points) {
    const double height = points * _scale;
    // After a heading the gap becomes a block that draws nothing but counts in the height kept
    // together. Otherwise it stops at the page's foot and is not carried over to the next page.
    if (!_kept.empty()) {
        _kept.push_back(Block{height, [](double) {}});
        return;
    }
    _y = std::min(_y + height, _bottom);
}

void PdfPageFlow::placeKept(double followingHeight) {
    double height = followingHeight;
    for (const Block& block : _kept) {
        height += block.height;
    }
    // With 1000 units to a page, `_y` at 900, 60 kept and 50 following, 1010 does not fit and all
    // of it moves on. At the top of a page nothing moves, as a new page would offer no more room.
    if (_y > 0 && _y + height > _bottom) {
        newPage();
    }
    for (const Block& block : _kept) {
        block.draw(_y);
        _y += block.height;
    }
    _kept.clear();
}

void PdfPageFlow::place(const Block& block) {
    if (_y > 0 && _y + block.height > _bottom) {
        newPage();
    }
    block.draw(_y);
    _y += block.height;
}

void PdfPageFlow::newPage() {
    // Must come before the writer's newPage(), after which this page can no longer be drawn on.
    footer();
    if (!_writer.newPage()) {
        throw std::runtime_error("The PDF document could not take another page.");
    }
    ++_page;
    _y = 0;
}

void PdfPageFlow::footer() {
    if (_numberedPages <= 0) {
        return;
    }
    const QString text = QStringLiteral("Página ") + QString::number(_page) +
                         QStringLiteral(" de ") + QString::number(_numberedPages);
    // In the bottom margin, so that numbering the pages moves none of the content.
    const PdfTextBlock block(text, style(kFooterSize, false), _writer, _width, Qt::AlignRight);
    block.draw(_painter, QPointF(0, _bottom + kFooterGap * _scale));
}

void PdfPageFlow::table(const PdfTableData& data, const PdfTableLook& look) {
    const PdfTableLayout layout(data, style(look.headerSize, true), style(look.cellSize, false),
                                _writer, _scale, _width, look);
    const PdfTableLayout::Row header = layout.header();
    std::optional<PdfTableLayout::Row> first;
    if (layout.rowCount() > 0) {
        first = layout.row(0);
    }
    // The header row never stands alone at the foot of a page.
    placeKept(header.height + (first ? first->height : 0.0));

    // The top of the header and the foot of each row on the current page; startPart() resets them,
    // so the grid lines cover one page's part at a time.
    std::vector<double> edges;
    const auto startPart = [&] {
        edges.assign(1, _y);
        layout.paintRow(_painter, header, _y);
        _y += header.height;
        edges.push_back(_y);
    };
    startPart();
    for (std::size_t i = 0; i < layout.rowCount(); ++i) {
        // The first row was laid out above for its height and is used up here; the others are laid
        // out one by one.
        const PdfTableLayout::Row row = i == 0 ? std::move(*first) : layout.row(i);
        if (_y + row.height > _bottom) {
            // The lines of this part belong to the page about to be left, so they are drawn before
            // newPage().
            layout.paintLines(_painter, edges);
            newPage();
            startPart();
        }
        layout.paintRow(_painter, row, _y);
        _y += row.height;
        edges.push_back(_y);
    }
    layout.paintLines(_painter, edges);
}

void PdfPageFlow::finish() {
    // Draws a heading that nothing followed, which would otherwise be lost.
    placeKept(0);
    footer();
    _painter.end();
}

}  // namespace velastra
