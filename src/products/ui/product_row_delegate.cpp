/*
 * Paints the product rows and turns clicks on their painted buttons into signals. The buttons are
 * not widgets: paint, editorEvent and helpEvent each take the list from offered and the places
 * from buttonRect, which keeps drawing, clicks and tooltips in agreement. rowHeight lays out
 * sample labels with the same flowChips and contentRight that paint uses. sizeHint hands that
 * height to the view and keeps it in _laidOutHeight, against which the resize filter decides
 * whether a new layout is needed. Which buttons exist depends on the ProductListModel behind the
 * index.
 */
#include "product_row_delegate.h"

#include <QApplication>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <array>

#include "product_list_model.h"
#include "ui/icons.h"
#include "ui/row_delegate.h"
#include "ui/theme.h"

namespace velastra {
namespace {

constexpr int kPadding = 16;
constexpr int kVerticalPadding = 12;
constexpr int kBadge = 40;
constexpr int kButton = 36;
constexpr int kButtonGap = 8;
constexpr int kButtonIcon = 20;
constexpr int kTitleGap = 6;
constexpr int kChipHeight = 26;
constexpr int kChipGap = 8;
constexpr int kChipLineGap = 6;
constexpr int kChipIcon = 14;
// A name is cut before it is measured: an imported line may hold megabytes of text.
constexpr qsizetype kLongestShownName = 300;

const QColor kNeutralBorder(0xBD, 0xBD, 0xBD);
const QColor kNeutralText(0x61, 0x61, 0x61);

// The icon and text share one colour. The border has its own because the neutral chips have an
// outline lighter than their text, while the expiry chip uses one colour for both.
struct Chip {
    ui::Icon icon;
    QString text;
    QColor color;
    QColor border;
};

QFont sized(const QFont& base, int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Left margin 10, icon, gap 4, text, right margin 12: a text 60 wide gives 10 + 14 + 4 + 60 + 12 =
// 100. drawChip repeats the 10 and the 4, so they must change together.
int chipWidth(const QFontMetrics& metrics, const QString& text) {
    return 10 + kChipIcon + 4 + metrics.horizontalAdvance(text) + 12;
}

// The chips placed left to right from `origin`, wrapping at `width`; returns their rects.
std::vector<QRect> flowChips(const std::vector<int>& widths, QPoint origin, int width) {
    std::vector<QRect> rects;
    int x = 0;
    int y = 0;
    for (const int w : widths) {
        // Widths 100, 120 and 80 in a line of 240: the second chip starts at 108 and ends at 228,
        // the third would run from 236 to 316, so it goes to x 0, y 32. The x > 0 test keeps a
        // chip wider than the line from leaving an empty line above it.
        if (x > 0 && x + w > width) {
            x = 0;
            y += kChipHeight + kChipLineGap;
        }
        rects.emplace_back(origin.x() + x, origin.y() + y, w, kChipHeight);
        x += w + kChipGap;
    }
    return rects;
}

// Text starts 16 + 40 + 16 = 72 pixels from the row's left edge, after the badge and its padding
// on both sides.
int contentLeft(const QRect& row) {
    return row.left() + kPadding + kBadge + kPadding;
}

using RowActions = ProductListModel::RowActions;
using Button = ProductRowDelegate::Button;

// The cast needs the ProductListModel itself: with a proxy model between it and the view, the rows
// would offer no buttons.
RowActions actionsOf(const QAbstractItemModel* model) {
    const auto* products = qobject_cast<const ProductListModel*>(model);
    return products != nullptr ? products->rowActions() : RowActions::None;
}

// The name a button shows beside its icon, and in its tooltip.
QString buttonName(Button button, bool viewOnly) {
    if (button == Button::Remove) {
        return QStringLiteral("Remover");
    }
    return viewOnly ? QStringLiteral("Ver") : QStringLiteral("Editar");
}

ui::Icon buttonIcon(Button button, bool viewOnly) {
    if (button == Button::Remove) {
        return ui::Icon::DeleteOutline;
    }
    return viewOnly ? ui::Icon::Visibility : ui::Icon::Edit;
}

// buttonRect is static and has no view or option to take a font from, so the application font
// serves for both measuring and drawing. Drawing with another font would let the name outgrow its
// button.
QFont buttonFont() {
    return sized(QApplication::font(), 13, QFont::DemiBold);
}

// A name 50 wide gives 10 + 20 + 6 + 50 + 14 = 100. paint places the icon and the name with the
// same 10 and 6.
int buttonWidth(Button button, bool viewOnly) {
    return 10 + kButtonIcon + 6 +
           QFontMetrics(buttonFont()).horizontalAdvance(buttonName(button, viewOnly)) + 14;
}

// The buttons a row offers, left to right.
std::vector<Button> offered(RowActions actions) {
    switch (actions) {
        case RowActions::None:
            return {};
        case RowActions::View:
            return {Button::Edit};
        case RowActions::EditAndRemove:
            return {Button::Edit, Button::Remove};
    }
    return {};
}

// The text area ends one chip gap before the buttons, or at the padding when there are none.
// front() is the leftmost button because offered lists them left to right.
int contentRight(const QRect& row, RowActions actions) {
    const std::vector<Button> buttons = offered(actions);
    return buttons.empty()
               ? row.right() - kPadding
               : ProductRowDelegate::buttonRect(row, buttons.front(), actions == RowActions::View)
                         .left() -
                     kChipGap;
}

void drawChip(QPainter* painter, const QRect& rect, const Chip& chip, const QFont& font) {
    painter->setPen(QPen(chip.border, 1));
    painter->setBrush(Qt::NoBrush);
    // Moving the outline in by half a pixel centres the one-pixel pen on whole pixels, which keeps
    // the antialiased line sharp and inside the rect. The corner radius of half the height makes
    // the ends round.
    const QRectF outline = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->drawRoundedRect(outline, outline.height() / 2, outline.height() / 2);
    painter->setPen(chip.color);
    painter->setFont(ui::iconFont(kChipIcon));
    painter->drawText(QRect(rect.left() + 10, rect.top(), kChipIcon, rect.height()),
                      Qt::AlignCenter, ui::glyph(chip.icon));
    painter->setFont(font);
    painter->drawText(rect.adjusted(10 + kChipIcon + 4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      chip.text);
}

}  // namespace

ProductRowDelegate::ProductRowDelegate(QListView* view) : QStyledItemDelegate(view), _view(view) {
    // Resize events of the visible area are delivered to the viewport, not to the delegate, so
    // they have to be watched there.
    view->viewport()->installEventFilter(this);
}

bool ProductRowDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _view->viewport() && event->type() == QEvent::Resize) {
        // A list of rows of one height lays out again only when its height changes: a
        // change of width has to be told.
        if (rowHeight(actionsOf(_view->model())) != _laidOutHeight) {
            // An event filter runs before the watched object handles the event. Queuing delays the
            // signal until control is back in the event loop, after the resize is done. With
            // `this` as context, the call is dropped if the delegate is destroyed first.
            QMetaObject::invokeMethod(
                this, [this] { emit sizeHintChanged(QModelIndex()); }, Qt::QueuedConnection);
        }
        // Only observed, never consumed: the view still needs the resize.
        return false;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

QRect ProductRowDelegate::buttonRect(const QRect& row, Button button, bool viewOnly) {
    if (viewOnly && button == Button::Remove) {
        return {};
    }
    // For an even height center() gives the upper of the two middle pixels, hence the + 1: a row
    // 80 high from y 0 has its centre at 39 and the button's top at 22, leaving 22 pixels above
    // and below.
    const int top = row.center().y() - kButton / 2 + 1;
    // Laid from the right end: the last offered button first.
    const int right = row.right() - kPadding + 1;
    // In a row 600 wide from x 0, `right` is 599 - 16 + 1 = 584. A "Remover" 100 wide then starts
    // at 484, and an "Editar" 90 wide at 484 - 8 - 90 = 386. With viewOnly a "Ver" 70 wide takes
    // the end itself and starts at 514.
    const int removeLeft = viewOnly ? right : right - buttonWidth(Button::Remove, false);
    if (button == Button::Remove) {
        return {removeLeft, top, buttonWidth(Button::Remove, false), kButton};
    }
    const int width = buttonWidth(Button::Edit, viewOnly);
    const int editLeft = viewOnly ? right - width : removeLeft - kButtonGap - width;
    return {editLeft, top, width, kButton};
}

// Measures sample labels and not a product's own, which is what makes the height the same for all
// rows. It depends only on the viewport's width, the fonts and the offered actions.
int ProductRowDelegate::rowHeight(RowActions actions) const {
    // Only horizontal positions are read from this rect, so its height of 100 has no effect on the
    // result. A viewport narrower than 200 is measured as 200.
    const QRect row(0, 0, std::max(_view->viewport()->width(), 200), 100);
    const QFont base = _view->font();
    const QFontMetrics chipMetrics(sized(base, 12));
    // The widest labels that ordinary products have.
    const std::vector<int> widths = {
        chipWidth(chipMetrics, QStringLiteral("Stock: 00000")),
        chipWidth(chipMetrics, QStringLiteral("Validade: 0000-00-00")),
        chipWidth(chipMetrics, QStringLiteral("MZN 00000.00")),
    };
    const int width = contentRight(row, actions) - contentLeft(row);
    const std::vector<QRect> chips = flowChips(widths, QPoint(0, 0), width);
    const int titleHeight = QFontMetrics(sized(base, 15)).height();
    // bottom() is the last pixel inside a rect, hence the + 1. With a title 18 high, one line of
    // chips gives 12 + 18 + 6 + 26 + 12 = 74, and two lines give 106.
    const int height =
        kVerticalPadding + titleHeight + kTitleGap + chips.back().bottom() + 1 + kVerticalPadding;
    // Never lower than the badge with its padding, 40 + 24 = 64.
    return std::max(height, kBadge + 2 * kVerticalPadding);
}

QSize ProductRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // Remembers the height the view was last given, for eventFilter to compare with. The field is
    // mutable because sizeHint is const.
    _laidOutHeight = rowHeight(actionsOf(index.model()));
    return {_view->viewport()->width(), _laidOutHeight};
}

void ProductRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const ui::ColorScheme& c = ui::colors();
    const QRect r = option.rect;
    const RowActions actions = actionsOf(index.model());
    const bool viewOnly = actions == RowActions::View;
    const QColor expiry = index.data(ProductListModel::ExpiryColorRole).value<QColor>();
    // The view passes one painter from row to row, so the clip, pens, brushes and fonts set below
    // must be undone by restore() at the end.
    painter->save();
    painter->setClipRect(r);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(r, c.surface);

    const QRect badge(r.left() + kPadding, r.center().y() - kBadge / 2 + 1, kBadge, kBadge);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ui::tintOf(expiry));
    painter->drawEllipse(badge);
    painter->setPen(expiry);
    painter->setFont(ui::iconFont(22));
    painter->drawText(badge, Qt::AlignCenter, ui::glyph(ui::Icon::Medication));

    const int left = contentLeft(r);
    // Held at 0 when the buttons leave no room, since the chip widths are capped by this value and
    // must not turn negative.
    const int width = std::max(0, contentRight(r, actions) - left);
    const QFont titleFont = sized(option.font, 15, QFont::Medium);
    const QFont chipFont = sized(option.font, 12);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics chipMetrics(chipFont);
    const std::array<Chip, 3> chips = {{
        {ui::Icon::Stock, index.data(ProductListModel::StockTextRole).toString(), kNeutralText,
         kNeutralBorder},
        {ui::Icon::Event, index.data(ProductListModel::ExpiryTextRole).toString(), expiry, expiry},
        {ui::Icon::Payments, index.data(ProductListModel::PriceTextRole).toString(), kNeutralText,
         kNeutralBorder},
    }};
    std::vector<int> widths;
    for (const Chip& chip : chips) {
        // A chip is at most as wide as the text area, and drawText cuts its label at the edge of
        // its rect.
        widths.push_back(std::min(chipWidth(chipMetrics, chip.text), width));
    }
    // Title and chips centred together in the row.
    const std::vector<QRect> probe = flowChips(widths, QPoint(0, 0), width);
    const int blockHeight = titleMetrics.height() + kTitleGap + probe.back().bottom() + 1;
    // In a row 100 high, a title of 18 and one line of chips make a block of 18 + 6 + 26 = 50,
    // which starts 25 below the row's top. The padding of 12 is the least distance, even for a
    // block too tall to centre.
    const int top = r.top() + std::max(kVerticalPadding, (r.height() - blockHeight) / 2);

    const QString name = index.data(ProductListModel::NameRole).toString().left(kLongestShownName);
    painter->setFont(titleFont);
    painter->setPen(c.onSurface);
    painter->drawText(QRect(left, top, width, titleMetrics.height()), Qt::AlignLeft,
                      titleMetrics.elidedText(name, Qt::ElideRight, width));
    const std::vector<QRect> placed =
        flowChips(widths, QPoint(left, top + titleMetrics.height() + kTitleGap), width);
    for (size_t i = 0; i < chips.size(); ++i) {
        drawChip(painter, placed[i], chips[i], chipFont);
    }

    // Painting receives no mouse event, so the cursor is asked for its position and mapped to
    // viewport coordinates, the ones option.rect uses. The hover state belongs to the whole row;
    // the rect test below finds the button.
    const bool hovered = (option.state & QStyle::State_MouseOver) != 0;
    const QPoint mouse =
        hovered ? _view->viewport()->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
    for (const Button button : offered(actions)) {
        const QRect area = buttonRect(r, button, viewOnly);
        const QColor color = button == Button::Remove ? c.error : c.primary;
        const QRectF outline = QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->setPen(QPen(hovered && area.contains(mouse) ? color : c.outlineVariant, 1));
        painter->setBrush(hovered && area.contains(mouse) ? QBrush(c.primaryContainer)
                                                          : QBrush(Qt::NoBrush));
        painter->drawRoundedRect(outline, outline.height() / 2, outline.height() / 2);
        painter->setPen(color);
        painter->setFont(ui::iconFont(kButtonIcon));
        painter->drawText(QRect(area.left() + 10, area.top(), kButtonIcon, area.height()),
                          Qt::AlignCenter, ui::glyph(buttonIcon(button, viewOnly)));
        painter->setFont(buttonFont());
        painter->drawText(area.adjusted(10 + kButtonIcon + 6, 0, 0, 0),
                          Qt::AlignVCenter | Qt::AlignLeft, buttonName(button, viewOnly));
    }

    painter->setPen(c.outlineVariant);
    // The separator takes the row's last pixel line, so it stays within the clip.
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter->restore();
}

bool ProductRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Qt sends a double click in place of the second press, so both are treated as a press.
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (event->type() == QEvent::MouseMove) {
        // The hover circle follows the mouse from button to button.
        _view->viewport()->update(option.rect);
    }
    const RowActions actions = actionsOf(index.model());
    // Rows without buttons, and events other than presses and releases, keep the standard
    // handling.
    if ((!press && !release) || actions == RowActions::None) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    for (const Button button : offered(actions)) {
        if (buttonRect(option.rect, button, actions == RowActions::View)
                .contains(mouse->position().toPoint())) {
            // The signal goes out on the release. A press on a button is only reported as handled,
            // while a click elsewhere in the row returns false and is left to the view.
            if (release) {
                emit(button == Button::Edit ? editPressed(index) : removePressed(index));
            }
            return true;
        }
    }
    return false;
}

bool ProductRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    const RowActions actions = actionsOf(index.model());
    if (event->type() == QEvent::ToolTip) {
        for (const Button button : offered(actions)) {
            const bool viewOnly = actions == RowActions::View;
            const QRect area = buttonRect(option.rect, button, viewOnly);
            if (area.contains(event->pos())) {
                // Passing the button's area makes Qt hide the tooltip once the mouse leaves it, so
                // "Editar" does not linger over "Remover".
                QToolTip::showText(event->globalPos(), buttonName(button, viewOnly),
                                   view->viewport(), area);
                return true;
            }
        }
    }
    // Between or beside the buttons there is nothing to name: an open tooltip is closed and the
    // event is marked as not handled.
    QToolTip::hideText();
    event->ignore();
    return false;
}

}  // namespace velastra
