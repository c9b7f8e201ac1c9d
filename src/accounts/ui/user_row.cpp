/*
 * Draws one account as a row and passes the presses of its three buttons on as signals. The record
 * is read once, in the constructor, and nothing updates the row afterwards, so a change to the
 * account shows only when a new row is made. The signals carry no data: whoever connects to them
 * must already know which user the row stands for.
 */
#include "user_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "accounts/auth.h"
#include "common/labels.h"
#include "common/record_access.h"
#include "ui/icons.h"
#include "ui/named_action.h"
#include "ui/switch_button.h"
#include "ui/theme.h"

namespace velastra {

UserRow::UserRow(const store::Record& user, bool self, bool viewOnly, QWidget* parent)
    : QFrame(parent),
      _userId(fieldText(user, userfield::kId)),
      _switch(new ui::SwitchButton(this)),
      _reset(new QToolButton(this)),
      _edit(new QToolButton(this)) {
    setObjectName(QStringLiteral("userRow"));
    // Lets a style sheet paint the background of this widget.
    setAttribute(Qt::WA_StyledBackground);
    const bool active = fieldIsTrue(user, userfield::kActive);

    auto* status = new QLabel(this);
    status->setObjectName(QStringLiteral("status"));
    // The icon is a character of the icon font, so the font and the glyph have to be set together.
    status->setFont(ui::iconFont(28));
    status->setText(ui::glyph(active ? ui::Icon::VerifiedUser : ui::Icon::PersonOff));
    status->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                              .arg(QColor::fromRgba(active ? ui::kGreen : ui::kRed).name()));
    status->setProperty("active", active);

    auto* title = new QLabel(fieldText(user, userfield::kName) + QStringLiteral("  •  @") +
                                 fieldText(user, userfield::kUsername),
                             this);
    title->setObjectName(QStringLiteral("rowTitle"));
    auto* subtitle = new QLabel(roleLabel(fieldText(user, userfield::kRole)), this);
    subtitle->setObjectName(QStringLiteral("muted"));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(subtitle);

    _switch->setChecked(active);
    _switch->setToolTip(active ? QStringLiteral("Desactivar") : QStringLiteral("Activar"));
    _switch->setAccessibleName(QStringLiteral("Activo"));
    // For one's own row at a till that may manage it, the switch is off and the reset on; with
    // viewOnly the reset stays on for oneself and goes off for others. The last button works in
    // every case and changes only its name and icon.
    _switch->setEnabled(!self && !viewOnly);
    auto* switchName = new QLabel(QStringLiteral("Activo"), this);
    switchName->setObjectName(QStringLiteral("switchName"));
    switchName->setBuddy(_switch);
    // Each button shows its name beside its icon: a key alone does not say "Resetar senha".
    ui::nameAction(_reset, ui::Icon::Key, QStringLiteral("Resetar senha"));
    // Everyone sets their own password, wherever their record is managed.
    _reset->setEnabled(!viewOnly || self);
    if (viewOnly) {
        ui::nameAction(_edit, ui::Icon::Visibility, QStringLiteral("Ver"));
    } else {
        ui::nameAction(_edit, ui::Icon::Edit, QStringLiteral("Editar"));
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(16);
    row->addWidget(status);
    // The texts take the spare width, which keeps the controls at the right edge.
    row->addLayout(texts, 1);
    auto* switchPair = new QHBoxLayout;
    switchPair->setSpacing(6);
    switchPair->addWidget(switchName);
    switchPair->addWidget(_switch);
    row->addLayout(switchPair);
    row->addWidget(_reset);
    row->addWidget(_edit);

    // clicked comes from a press and not from setChecked, so setting the switch from code asks for
    // no change.
    connect(_switch, &QAbstractButton::clicked, this, &UserRow::switchPressed);
    connect(_reset, &QToolButton::clicked, this, &UserRow::resetPressed);
    connect(_edit, &QToolButton::clicked, this, &UserRow::editPressed);
}

}  // namespace velastra
