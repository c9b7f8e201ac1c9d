#include "product_row_delegate.h"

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
constexpr int kButtonGap = 4;
constexpr int kTitleGap = 6;
constexpr int kChipHeight = 26;
constexpr int kChipGap = 8;
constexpr int kChipLineGap = 6;
constexpr int kChipIcon = 14;
// A name is cut before it is measured: an imported line may hold megabytes of text.
constexpr qsizetype kLongestShownName = 300;

const QColor kNeutralBorder(0xBD, 0xBD, 0xBD);
const QColor kNeutralText(0x61, 0x61, 0x61);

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

int chipWidth(const QFontMetrics& metrics, const QString& text) {
    return 10 + kChipIcon + 4 + metrics.horizontalAdvance(text) + 12;
}

// The chips placed left to right from `origin`, wrapping at `width`; returns their rects.
std::vector<QRect> flowChips(const std::vector<int>& widths, QPoint origin, int width) {
    std::vector<QRect> rects;
    int x = 0;
    int y = 0;
    for (const int w : widths) {
        if (x > 0 && x + w > width) {
            x = 0;
            y += kChipHeight + kChipLineGap;
        }
        rects.emplace_back(origin.x() + x, origin.y() + y, w, kChipHeight);
        x += w + kChipGap;
    }
    return rects;
}

int contentLeft(const QRect& row) {
    return row.left() + kPadding + kBadge + kPadding;
}

int contentRight(const QRect& row, bool canEdit) {
    return canEdit ? ProductRowDelegate::buttonRect(row, ProductRowDelegate::Button::Edit).left() -
                         kChipGap
                   : row.right() - kPadding;
}

void drawChip(QPainter* painter, const QRect& rect, const Chip& chip, const QFont& font) {
    painter->setPen(QPen(chip.border, 1));
    painter->setBrush(Qt::NoBrush);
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

bool canEditRows(const QModelIndex& index) {
    const auto* model = qobject_cast<const ProductListModel*>(index.model());
    return model != nullptr && model->canEdit();
}

}  // namespace

ProductRowDelegate::ProductRowDelegate(QListView* view) : QStyledItemDelegate(view), _view(view) {
    view->viewport()->installEventFilter(this);
}

bool ProductRowDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _view->viewport() && event->type() == QEvent::Resize) {
        // A list of rows of one height lays out again only when its height changes: a
        // change of width has to be told.
        const auto* model = qobject_cast<const ProductListModel*>(_view->model());
        if (rowHeight(model != nullptr && model->canEdit()) != _laidOutHeight) {
            QMetaObject::invokeMethod(
                this, [this] { emit sizeHintChanged(QModelIndex()); }, Qt::QueuedConnection);
        }
        return false;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

QRect ProductRowDelegate::buttonRect(const QRect& row, Button button) {
    const int top = row.center().y() - kButton / 2 + 1;
    const int removeLeft = row.right() - kPadding - kButton + 1;
    const int left = button == Button::Remove ? removeLeft : removeLeft - kButtonGap - kButton;
    return {left, top, kButton, kButton};
}

int ProductRowDelegate::rowHeight(bool canEdit) const {
    const QRect row(0, 0, std::max(_view->viewport()->width(), 200), 100);
    const QFont base = _view->font();
    const QFontMetrics chipMetrics(sized(base, 12));
    // The widest labels that ordinary products have.
    const std::vector<int> widths = {
        chipWidth(chipMetrics, QStringLiteral("Stock: 00000")),
        chipWidth(chipMetrics, QStringLiteral("Validade: 0000-00-00")),
        chipWidth(chipMetrics, QStringLiteral("MZN 00000.00")),
    };
    const int width = contentRight(row, canEdit) - contentLeft(row);
    const std::vector<QRect> chips = flowChips(widths, QPoint(0, 0), width);
    const int titleHeight = QFontMetrics(sized(base, 15)).height();
    const int height =
        kVerticalPadding + titleHeight + kTitleGap + chips.back().bottom() + 1 + kVerticalPadding;
    return std::max(height, kBadge + 2 * kVerticalPadding);
}

QSize ProductRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    _laidOutHeight = rowHeight(canEditRows(index));
    return {_view->viewport()->width(), _laidOutHeight};
}

void ProductRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const ui::ColorScheme& c = ui::colors();
    const QRect r = option.rect;
    const bool canEdit = canEditRows(index);
    const QColor expiry = index.data(ProductListModel::ExpiryColorRole).value<QColor>();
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
    const int width = std::max(0, contentRight(r, canEdit) - left);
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
        widths.push_back(std::min(chipWidth(chipMetrics, chip.text), width));
    }
    // Title and chips centred together in the row.
    const std::vector<QRect> probe = flowChips(widths, QPoint(0, 0), width);
    const int blockHeight = titleMetrics.height() + kTitleGap + probe.back().bottom() + 1;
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

    if (canEdit) {
        const bool hovered = (option.state & QStyle::State_MouseOver) != 0;
        const QPoint mouse =
            hovered ? _view->viewport()->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1);
        for (const auto& [button, icon, color] :
             {std::tuple{Button::Edit, ui::Icon::Edit, c.onSurfaceVariant},
              std::tuple{Button::Remove, ui::Icon::DeleteOutline, c.error}}) {
            const QRect area = buttonRect(r, button);
            if (hovered && area.contains(mouse)) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(c.primaryContainer);
                painter->drawEllipse(area);
            }
            painter->setPen(color);
            painter->setFont(ui::iconFont(22));
            painter->drawText(area, Qt::AlignCenter, ui::glyph(icon));
        }
    }

    painter->setPen(c.outlineVariant);
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter->restore();
}

bool ProductRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (event->type() == QEvent::MouseMove) {
        // The hover circle follows the mouse from button to button.
        _view->viewport()->update(option.rect);
    }
    if ((!press && !release) || !canEditRows(index)) {
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    for (const Button button : {Button::Edit, Button::Remove}) {
        if (buttonRect(option.rect, button).contains(mouse->position().toPoint())) {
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
    if (event->type() == QEvent::ToolTip && canEditRows(index)) {
        for (const auto& [button, tip] :
             {std::pair{Button::Edit, "Editar"}, std::pair{Button::Remove, "Remover"}}) {
            const QRect area = buttonRect(option.rect, button);
            if (area.contains(event->pos())) {
                QToolTip::showText(event->globalPos(), QString::fromUtf8(tip), view->viewport(),
                                   area);
                return true;
            }
        }
    }
    QToolTip::hideText();
    event->ignore();
    return false;
}

}  // namespace velastra
