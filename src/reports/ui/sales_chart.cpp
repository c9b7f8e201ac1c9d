/*
 * Paints one bar per day in a widget that stretches in width and asks for a fixed height. The
 * constructor only stores the first day and the amounts in cents; each paint works out the rest
 * from these and the current size, so a resize needs no other update. One plot rectangle places
 * everything: first the scale with its two amounts and lines, then the bars, then up to three
 * dates.
 */
#include "sales_chart.h"

#include <QPainter>

#include <algorithm>

#include "common/money.h"
#include "common/utils.h"
#include "ui/theme.h"

namespace velastra {
namespace {

constexpr int kHeight = 180;
constexpr int kScaleWidth = 96;  // room for the highest amount, left of the bars
constexpr int kLabelHeight = 20;
constexpr int kTopGap = 8;

}  // namespace

SalesChart::SalesChart(const QDate& firstDay, std::vector<qint64> centsByDay, QWidget* parent)
    : QWidget(parent), _firstDay(firstDay), _centsByDay(std::move(centsByDay)) {
    setObjectName(QStringLiteral("salesChart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SalesChart::sizeHint() const {
    return {600, kHeight};
}

QSize SalesChart::minimumSizeHint() const {
    return {240, kHeight};
}

void SalesChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ui::ColorScheme& c = ui::colors();
    const QRectF plot(kScaleWidth, kTopGap, width() - kScaleWidth - 8,
                      height() - kTopGap - kLabelHeight);
    // max_element on an empty list gives the end, which must not be read, so no days count as 0
    // and the scale is still drawn.
    const qint64 highest =
        _centsByDay.empty() ? 0 : *std::max_element(_centsByDay.begin(), _centsByDay.end());

    painter.setPen(c.onSurfaceVariant);
    QFont small = font();
    small.setPixelSize(11);
    painter.setFont(small);
    const QRectF scaleLabel(0, plot.top() - 6, kScaleWidth - 8, 14);
    painter.drawText(scaleLabel, Qt::AlignRight | Qt::AlignVCenter,
                     Utils::money(money::fromCents(highest)));
    painter.drawText(QRectF(0, plot.bottom() - 8, kScaleWidth - 8, 14),
                     Qt::AlignRight | Qt::AlignVCenter, Utils::money(0));
    painter.setPen(QPen(c.outlineVariant, 1));
    painter.drawLine(QPointF(plot.left(), plot.bottom()), QPointF(plot.right(), plot.bottom()));
    painter.drawLine(QPointF(plot.left(), plot.top()), QPointF(plot.right(), plot.top()));

    const auto days = static_cast<int>(_centsByDay.size());
    if (days == 0) {
        return;
    }
    // At a width of 600 the plot is 496 wide, so 30 days get slots of about 16.5 and bars of about
    // 11.6, centred with the gap shared on both sides. Over a very long period a bar still keeps
    // one pixel.
    const double slot = plot.width() / days;
    const double barWidth = std::max(1.0, slot * 0.7);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.primary);
    for (int i = 0; i < days; ++i) {
        const qint64 cents = _centsByDay[static_cast<std::size_t>(i)];
        // A day without a bar keeps its slot, since the position comes from `i`, so the later days
        // stay above their dates.
        if (cents <= 0 || highest <= 0) {
            continue;
        }
        // At the usual height the plot is 152 high: the highest day fills it and a day with half
        // that amount reaches 76.
        const double barHeight =
            plot.height() * static_cast<double>(cents) / static_cast<double>(highest);
        painter.drawRect(QRectF(plot.left() + i * slot + (slot - barWidth) / 2,
                                plot.bottom() - barHeight, barWidth, barHeight));
    }

    painter.setPen(c.onSurfaceVariant);
    const auto dateLabel = [&](int day, Qt::Alignment align) {
        const double centre = plot.left() + (day + 0.5) * slot;
        const QRectF box(centre - 60, plot.bottom() + 4, 120, kLabelHeight - 4);
        QRectF placed = box;
        // The box of 120 is wider than most slots, so the outer dates are aligned to the outer
        // edge of their own slot; centred, they could run past the plot.
        if (align == Qt::AlignLeft) {
            placed.moveLeft(std::max(plot.left(), centre - slot / 2));
        } else if (align == Qt::AlignRight) {
            placed.moveRight(std::min(plot.right(), centre + slot / 2));
        }
        painter.drawText(placed, align | Qt::AlignVCenter, Utils::dateYmd(_firstDay.addDays(day)));
    };
    dateLabel(0, Qt::AlignLeft);
    // With 7 days the middle is index 3. With 2 days it would be index 1, the last day, whose date
    // is drawn below, so a middle date needs at least three.
    if (days > 2) {
        dateLabel(days / 2, Qt::AlignHCenter);
    }
    if (days > 1) {
        dateLabel(days - 1, Qt::AlignRight);
    }
}

}  // namespace velastra
