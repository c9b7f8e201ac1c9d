/*
 * Builds the small styled widgets that the reports are put together from. Each function returns a
 * new widget without a parent, so the caller must place it in a layout or otherwise take
 * ownership. Colours are read from the theme at creation and written into the style sheet as fixed
 * values, so a widget has to be built again to follow a change of theme.
 */
#include "report_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/row_delegate.h"
#include "ui/theme.h"

namespace velastra {

namespace {

constexpr int kBadgeSize = 40;

// The border applies only to a QFrame whose object name is `name`, so the caller must set that
// same name on the frame. Labels inside it get neither border nor background from this rule.
QString outlined(const QString& name) {
    return QStringLiteral(
               "QFrame#%1 { border: 1px solid %2; border-radius: 10px; }"
               "QFrame#%1 QLabel { border: none; background: transparent; }")
        .arg(name, ui::colors().outlineVariant.name());
}

}  // namespace

// The icon is a character of an icon font, so its size comes from the font and its colour from the
// text colour.
QLabel* iconLabel(ui::Icon icon, const QColor& color, int pixelSize) {
    auto* label = new QLabel(ui::glyph(icon));
    label->setFont(ui::iconFont(pixelSize));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

QLabel* textBadge(const QString& text) {
    auto* badge = new QLabel(text);
    badge->setAlignment(Qt::AlignCenter);
    // A circle for short numbers, a pill for the long receipt numbers of years of sales.
    badge->setFixedHeight(kBadgeSize);
    badge->setMinimumWidth(kBadgeSize);
    // The radius is half the height, 40 / 2 = 20, which rounds the ends fully at any width.
    badge->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border-radius: %3px;"
                       " font-weight: bold; padding: 0 8px;")
            .arg(ui::colors().primaryContainer.name(), ui::colors().onPrimaryContainer.name())
            .arg(kBadgeSize / 2));
    return badge;
}

QFrame* metricCard(const QString& title, const QString& value, ui::Icon icon) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("metricCard"));
    card->setStyleSheet(outlined(QStringLiteral("metricCard")));
    card->setFixedWidth(260);
    auto* badge = iconLabel(icon, ui::colors().primary);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(kBadgeSize, kBadgeSize);
    // Replaces the style sheet set by iconLabel, so the colour is given again. Being the badge's
    // own, it wins over the transparent background that the card's style sheet gives to labels.
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px;")
                             .arg(ui::colors().primary.name(),
                                  ui::tintOf(ui::colors().primary).name(QColor::HexArgb))
                             .arg(kBadgeSize / 2));
    auto* caption = new QLabel(title);
    caption->setObjectName(QStringLiteral("metricTitle"));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(ui::colors().onSurfaceVariant.name()));
    auto* shown = new QLabel(value);
    shown->setObjectName(QStringLiteral("metricValue"));
    shown->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold;"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(caption);
    texts->addWidget(shown);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(badge);
    row->addLayout(texts, 1);
    // 260 wide unless the value needs more, as a month's takings in millions do; the 18-point
    // style must be applied before the value is measured.
    shown->ensurePolished();
    // Margins, badge and spacing take 14 + 40 + 12 + 14 = 80, so the card grows once the wider of
    // title and value needs more than 180.
    card->setFixedWidth(std::max(260, row->sizeHint().width()));
    return card;
}

QFrame* paymentChip(const QString& text) {
    auto* chip = new QFrame;
    chip->setObjectName(QStringLiteral("chip"));
    chip->setStyleSheet(outlined(QStringLiteral("chip")));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 4, 10, 4);
    row->setSpacing(6);
    row->addWidget(iconLabel(ui::Icon::Wallet, ui::colors().onSurfaceVariant, 18));
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("chipText"));
    row->addWidget(label);
    return chip;
}

QLabel* emptyText(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("emptyText"));
    label->setAlignment(Qt::AlignCenter);
    // Lets a long message run over several lines instead of forcing its surroundings wider.
    label->setWordWrap(true);
    return label;
}

QFrame* divider() {
    auto* line = new QFrame;
    // Only the height is fixed, so the layout stretches the line to the full width.
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(ui::colors().outlineVariant.name()));
    return line;
}

}  // namespace velastra
