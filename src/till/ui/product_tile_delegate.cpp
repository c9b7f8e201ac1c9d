/*
 * Draws a product tile from the bottom up: the background and border first, then the badge and
 * price row, then the expiry line just above it, and last the name in whatever height remains. All
 * texts and states come from the index's model roles; the delegate keeps no state of its own.
 * nameLines works out the same vertical layout again from the tile's rectangle and font, so a
 * caller can learn which lines are shown without painting. Its arithmetic and that of paint must
 * therefore change together.
 */
#include "product_tile_delegate.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

#include "product_grid_model.h"
#include "products/expiry.h"
#include "ui/theme.h"

namespace velastra {
namespace {

// The sides get more room than top and bottom; a tile about 190 wide still holds three lines
// of name above the expiry and the price.
constexpr int kSidePadding = 10;
constexpr int kTopPadding = 7;
constexpr int kBottomPadding = 6;
constexpr int kRadius = 10;
constexpr int kMaxNameLines = 3;

// The font is taken by value, so the view's font stays as it was and only its family and other
// traits carry over. The size is in pixels, which keeps the row heights independent of the point
// size set on the view.
QFont sized(QFont font, int pixelSize, QFont::Weight weight) {
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// The text broken into at most `maxLines` lines of `width`, the last one cut with an ellipsis
// when the text goes on.
// The bottom row's height: the badge's text and its border.
int badgeHeight(const QFont& font) {
    // Must equal badgeTall in paint, which adds the same 4 to the same metrics; otherwise
    // nameLines would reserve a different bottom row from the one drawn.
    return QFontMetrics(sized(font, 11, QFont::Normal)).height() + 4;
}

int expiryHeight(const QFont& font, const QModelIndex& index) {
    const QString text = index.data(ProductGridModel::ExpiryTextRole).toString();
    const auto state =
        static_cast<ExpiryState>(index.data(ProductGridModel::ExpiryStateRole).toInt());
    // No expiry text means no line at all, and its height goes to the name. The bold font is
    // measured for expired goods because paint draws them in bold, and bold metrics may differ.
    return text.isEmpty()
               ? 0
               : QFontMetrics(
                     sized(font, 11, state == ExpiryState::Expired ? QFont::Bold : QFont::Normal))
                     .height();
}

QFont nameFont(const QFont& font) {
    return sized(font, 14, QFont::Medium);
}

QStringList wrapped(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption wrap;
    // Breaks between words where it can, but inside a word too long for the width, so no line runs
    // past the tile's side.
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    for (int n = 0; n < maxLines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        const bool last = n == maxLines - 1;
        // The last permitted line takes all the text from its start, not just what fits, so that
        // elidedText below sees an overflow and adds the ellipsis. With 3 lines allowed and text
        // enough for 5, the third entry holds lines three to five before it is cut.
        const QString part =
            last ? text.mid(line.textStart()) : text.mid(line.textStart(), line.textLength());
        lines << part.trimmed();
        if (last) {
            break;
        }
    }
    layout.endLayout();
    // last() needs a non-empty list. Text that already fits the width comes back from elidedText
    // unchanged, so a short name gets no ellipsis.
    if (!lines.isEmpty()) {
        lines.last() = QFontMetrics(font).elidedText(lines.last(), Qt::ElideRight, width);
    }
    return lines;
}

}  // namespace

void ProductTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const ui::ColorScheme& colors = ui::colors();
    const QColor red = QColor::fromRgba(ui::kRed);
    const bool outOfStock = index.data(ProductGridModel::OutOfStockRole).toBool();
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool focused = option.state & QStyle::State_HasFocus;

    // The pen, brush, font and antialiasing set below are undone by restore() at the end, so they
    // do not leak into whatever is drawn next with this painter. An early return between the two
    // would break that.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    QColor fill = colors.surface;
    QColor border = colors.outlineVariant;
    // Out of stock wins over hovering: such a tile stays red under the mouse. The alpha is set on
    // a copy of the red, so the border keeps its full strength.
    if (outOfStock) {
        fill = red;
        fill.setAlphaF(0.06f);
        border = red;
    } else if (hovered) {
        fill = colors.primaryContainer;
        border = colors.primary;
    }
    const qreal borderWidth = focused ? 2.0 : 1.0;
    // Focus shows as a thicker border on every tile, but changes the colour only when the product
    // is in stock, so the red is not lost.
    if (focused && !outOfStock) {
        border = colors.primary;
    }
    // A pen is centred on its path, so half its width would fall outside the tile. The inset is
    // 0.5 for the 1 pixel border and 1 for the 2 pixel one, keeping the whole stroke inside.
    const QRectF tile =
        QRectF(option.rect)
            .adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    painter->setPen(QPen(border, borderWidth));
    painter->setBrush(fill);
    painter->drawRoundedRect(tile, kRadius, kRadius);

    const QRect inner =
        option.rect.adjusted(kSidePadding, kTopPadding, -kSidePadding, -kBottomPadding);

    // Bottom row: price at the left, stock badge at the right.
    const QFont priceFont = sized(option.font, 13, QFont::DemiBold);
    const QFont badgeFont = sized(option.font, 11, QFont::Normal);
    const QFontMetrics badgeMetrics(badgeFont);
    const QString badgeText = index.data(ProductGridModel::BadgeTextRole).toString();
    const int badgeTall = badgeMetrics.height() + 4;
    const int badgeWidth = badgeMetrics.horizontalAdvance(badgeText) + 12;
    // QRect::right() and bottom() name the last pixel inside, hence the + 1. With inner.right() at
    // 239 and a width of 30, the badge starts at 210 and ends exactly at 239.
    const QRect badge(inner.right() - badgeWidth + 1, inner.bottom() - badgeTall + 1, badgeWidth,
                      badgeTall);
    const QColor badgeColor = outOfStock ? red : colors.outlineVariant;
    painter->setPen(QPen(badgeColor, 1.0));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(badge).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter->setFont(badgeFont);
    painter->setPen(outOfStock ? red : colors.onSurfaceVariant);
    painter->drawText(badge, Qt::AlignCenter, badgeText);

    // The price gets what the badge leaves, less a gap of 6, so a longer badge text shortens the
    // price with an ellipsis and never overlaps it.
    const QRect price(inner.left(), badge.top(), badge.left() - inner.left() - 6, badgeTall);
    painter->setFont(priceFont);
    painter->setPen(colors.onSurface);
    painter->drawText(
        price, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(priceFont).elidedText(index.data(ProductGridModel::PriceTextRole).toString(),
                                           Qt::ElideRight, price.width()));

    // Above the bottom row, the expiry: red when passed, amber when near, grey otherwise.
    const QString expiryText = index.data(ProductGridModel::ExpiryTextRole).toString();
    const auto expiry =
        static_cast<ExpiryState>(index.data(ProductGridModel::ExpiryStateRole).toInt());
    const QFont expiryFont =
        sized(option.font, 11, expiry == ExpiryState::Expired ? QFont::Bold : QFont::Normal);
    const int expiryTall = expiryText.isEmpty() ? 0 : QFontMetrics(expiryFont).height();
    if (!expiryText.isEmpty()) {
        const QRect line(inner.left(), badge.top() - 1 - expiryTall, inner.width(), expiryTall);
        painter->setFont(expiryFont);
        painter->setPen(expiry == ExpiryState::Expired ? red
                        : expiry == ExpiryState::Soon  ? QColor::fromRgba(ui::kAmber)
                                                       : colors.onSurfaceVariant);
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, expiryText);
    }

    // The name takes what is left above, up to three lines.
    const QFont name = nameFont(option.font);
    const QFontMetrics nameMetrics(name);
    painter->setFont(name);
    painter->setPen(colors.onSurface);
    int y = inner.top();
    // Steps by lineSpacing, the same measure nameLines divides by, so the number of lines it
    // allows matches the height used here.
    for (const QString& line : nameLines(option.rect, option.font, index)) {
        painter->drawText(QRect(inner.left(), y, inner.width(), nameMetrics.lineSpacing()),
                          Qt::AlignLeft | Qt::AlignVCenter, line);
        y += nameMetrics.lineSpacing();
    }
    painter->restore();
}

QStringList ProductTileDelegate::nameLines(const QRect& rect, const QFont& font,
                                           const QModelIndex& index) {
    const QRect inner = rect.adjusted(kSidePadding, kTopPadding, -kSidePadding, -kBottomPadding);
    const QFont name = nameFont(font);
    const int badgeTop = inner.bottom() - badgeHeight(font) + 1;
    // The 2 covers the pixel paint leaves between expiry and badge, plus one between name and
    // expiry.
    const int nameSpace = badgeTop - 2 - expiryHeight(font, index) - inner.top();
    // For a tile 80 high at top 0, with a badge of 18, an expiry of 14 and a line spacing of 17:
    // inner runs from 7 to 73, badgeTop is 56, nameSpace is 33, giving 1 line. Without an expiry
    // it is 47, giving 2. The lower bound keeps one line even when the space is too small or
    // negative.
    const int maxLines = std::clamp(nameSpace / QFontMetrics(name).lineSpacing(), 1, kMaxNameLines);
    return wrapped(index.data(Qt::DisplayRole).toString(), name, inner.width(), maxLines);
}

QSize ProductTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The grid decides tile sizes; this is the largest tile.
    return QSize(250, 147);
}

}  // namespace velastra
