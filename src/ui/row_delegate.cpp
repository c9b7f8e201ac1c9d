/*
 * Paints a list row from both edges inwards: the icon at the left, the end text at the right, then
 * title and subtitle in the width that remains between them. paint() takes the row's content from
 * the RowListModel and falls back on the theme's colours where the row's icon or end text sets
 * none. sizeHint() answers one fixed height, whatever the row holds.
 */
#include "row_delegate.h"

#include <QPainter>

#include <algorithm>

#include "icons.h"
#include "row_list_model.h"
#include "theme.h"

namespace velastra::ui {
namespace {

constexpr int kPadding = 16;
constexpr int kLeading = 40;

QFont sized(const QFont& base, int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

}  // namespace

QColor tintOf(const QColor& color) {
    QColor tint = color;
    tint.setAlphaF(0.15f);
    return tint;
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    // Another model, a proxy over a RowListModel included, has no ListRow to give, so nothing is
    // drawn.
    const auto* model = qobject_cast<const RowListModel*>(index.model());
    if (model == nullptr) {
        return;
    }
    // Fetched once for the whole paint: with a row source, each call to row() makes the row anew.
    const ListRow row = model->row(index.row());
    const ColorScheme& c = colors();
    const QRect r = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(r, (option.state & QStyle::State_MouseOver) ? c.surfaceContainer : c.surface);

    // In a row 68 high starting at 0, center() gives 33, so the box starts at 33 - 20 + 1 = 14 and
    // leaves 14 above and below.
    const QRect leading(r.left() + kPadding, r.center().y() - kLeading / 2 + 1, kLeading, kLeading);
    if (row.badge) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(tintOf(row.iconColor));
        painter->drawEllipse(leading);
    }
    painter->setFont(iconFont(row.badge ? 22 : 26));
    painter->setPen(row.iconColor.isValid() ? row.iconColor : c.onSurfaceVariant);
    painter->drawText(leading, Qt::AlignCenter, glyph(row.icon));

    int right = r.right() - kPadding;
    if (!row.trailing.isEmpty()) {
        const QFont font = sized(option.font, row.trailingPixelSize,
                                 row.trailingSemiBold ? QFont::DemiBold : QFont::Normal);
        const int width = QFontMetrics(font).horizontalAdvance(row.trailing);
        painter->setFont(font);
        painter->setPen(row.trailingColor.isValid() ? row.trailingColor : c.onSurface);
        painter->drawText(QRect(right - width, r.top(), width, r.height()),
                          Qt::AlignVCenter | Qt::AlignRight, row.trailing);
        // Moves the title's limit to 16 before the end text; without an end text the title may run
        // up to the padding.
        right -= width + kPadding;
    }

    // right() is the last pixel inside the box, hence the 1: in a row starting at 0 the text
    // begins at 55 + 1 + 16 = 72.
    const int left = leading.right() + 1 + kPadding;
    // A long end text in a narrow row would make this negative.
    const int width = std::max(0, right - left);
    const QFont titleFont = sized(option.font, 15);
    const QFont subtitleFont = sized(option.font, 13);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    // A row without a subtitle centres its title, in line with the end text.
    const bool twoLines = !row.subtitle.isEmpty();
    const int textHeight = titleMetrics.height() + (twoLines ? 2 + subtitleMetrics.height() : 0);
    const int top = r.top() + (r.height() - textHeight) / 2;
    painter->setFont(titleFont);
    painter->setPen(c.onSurface);
    painter->drawText(QRect(left, top, width, titleMetrics.height()), Qt::AlignLeft,
                      titleMetrics.elidedText(row.title, Qt::ElideRight, width));
    if (twoLines) {
        painter->setFont(subtitleFont);
        painter->setPen(c.onSurfaceVariant);
        painter->drawText(
            QRect(left, top + titleMetrics.height() + 2, width, subtitleMetrics.height()),
            Qt::AlignLeft, subtitleMetrics.elidedText(row.subtitle, Qt::ElideRight, width));
    }

    painter->setPen(c.outlineVariant);
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter->restore();
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), kRowHeight};
}

}  // namespace velastra::ui
