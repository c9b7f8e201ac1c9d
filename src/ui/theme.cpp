/*
 * Derives a whole colour scheme from one seed colour and gives it to the application in two forms.
 * colors() builds the scheme once; applyTheme() puts it into a palette, and into a style sheet
 * that styleSheet() makes by filling named placeholders in a template. Code that paints by hand
 * can read colors() directly and so match both. A new role has to be set in fromSeed() and, if the
 * sheet uses it, listed in styleSheet().
 */
#include "theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include <algorithm>

namespace velastra::ui {
namespace {

// A tone of the seed's hue: `lightness` 0 is black, 1 is white; `chroma` scales the seed's
// saturation, so that neutral roles keep only a tint of it.
QColor tone(const QColor& seed, double chroma, double lightness) {
    // Qt reports a hue of -1 for a grey, and fromHslF refuses negative values, so the hue is
    // raised to 0. That red does not show, because a grey's saturation is 0 as well and the tone
    // comes out grey.
    const double hue = std::max(0.0, static_cast<double>(seed.hslHueF()));
    // A seed saturation of 0.8 with a chroma of 0.25 gives 0.2, a faint tint. The clamp keeps a
    // chroma above 1 from leaving the range that fromHslF accepts.
    const double saturation = std::clamp(seed.hslSaturationF() * chroma, 0.0, 1.0);
    return QColor::fromHslF(static_cast<float>(hue), static_cast<float>(saturation),
                            static_cast<float>(lightness));
}

}  // namespace

// The third argument sets how light a role is, whatever the seed's own lightness. A fill and the
// text drawn on it are kept far apart on that scale: 0.92 against 0.12 for the primary container,
// 0.30 against white for primary, 0.19 against 0.95 for the inverse surface. Moving one of a pair
// means checking the other.
ColorScheme ColorScheme::fromSeed(const QColor& seed) {
    ColorScheme s;
    s.primary = tone(seed, 1.0, 0.30);
    s.onPrimary = Qt::white;
    s.primaryContainer = tone(seed, 1.0, 0.92);
    s.onPrimaryContainer = tone(seed, 1.0, 0.12);
    s.surface = tone(seed, 0.25, 0.985);
    s.surfaceContainer = tone(seed, 0.30, 0.955);
    s.onSurface = tone(seed, 0.12, 0.11);
    s.onSurfaceVariant = tone(seed, 0.10, 0.32);
    s.outline = tone(seed, 0.08, 0.50);
    s.outlineVariant = tone(seed, 0.15, 0.82);
    s.inverseSurface = tone(seed, 0.10, 0.19);
    s.onInverseSurface = tone(seed, 0.25, 0.95);
    // The one role besides white that does not follow the seed, so errors stay red under any hue.
    s.error = QColor(0xBA, 0x1A, 0x1A);
    return s;
}

// Built at the first call and kept until the program ends, so the reference may be held and
// widgets can call this at every paint without cost.
const ColorScheme& colors() {
    static const ColorScheme scheme = ColorScheme::fromSeed(QColor::fromRgba(kSeedColor));
    return scheme;
}

QString styleSheet(const ColorScheme& c) {
    // Where a focus rule lowers the padding, it does so by as much as the border grows, so the
    // text does not jump: a line edit has 1 + 8 pixels above its text at rest and 2 + 7 with the
    // focus. Rules with an object name outrank plain type rules, which is how fittedBody stays
    // transparent although QScrollArea is filled. Names after # must match the widgets'
    // objectName. A property such as changed or refused that is set after a widget was polished
    // shows only once its style is polished again.
    QString css = QStringLiteral(R"(
QWidget#screen, QWidget#screenBody, QScrollArea, QScrollArea > QWidget > QWidget { background: %surface; }
QScrollArea#fittedBody, QScrollArea#fittedBody > QWidget > QWidget { background: transparent; }
QWidget { color: %onSurface; }
QLabel#muted, QLabel#serverStatus, QLabel#switchName { color: %onSurfaceVariant; }
QLabel#fieldLabel { color: %onSurfaceVariant; font-size: 12px; }
QLabel#dialogRefusal, QLabel#drawerHint { color: %error; }
QLabel#headline { font-size: 24px; }
QLabel#notice {
    background: %primaryContainer; color: %onPrimaryContainer; border-radius: 6px;
    padding: 10px 12px; font-size: 14px;
}
QFrame#titleBar { background: %surfaceContainer; border-bottom: 1px solid %outlineVariant; }
QLabel#title { font-size: 20px; }
QFrame#divider { background: %outlineVariant; border: none; max-height: 1px; min-height: 1px; }
QLineEdit {
    background: %surface; border: 1px solid %outline; border-radius: 6px;
    padding: 8px 10px; font-size: 15px; lineedit-password-character: 8226;
    selection-background-color: %primaryContainer; selection-color: %onPrimaryContainer;
}
QLineEdit:focus { border: 2px solid %primary; padding: 7px 9px; }
QLineEdit:read-only { background: %surfaceContainer; color: %onSurfaceVariant; border-color: %outlineVariant; }
QComboBox:disabled { background: %surfaceContainer; color: %onSurfaceVariant; border-color: %outlineVariant; }
QComboBox {
    background: %surface; border: 1px solid %outline; border-radius: 6px;
    padding: 7px 10px; font-size: 15px;
}
QComboBox:focus { border: 2px solid %primary; padding: 6px 9px; }
QComboBox::drop-down { border: none; width: 32px; }
QComboBox QAbstractItemView { background: %surface; border: 1px solid %outlineVariant; selection-background-color: %primaryContainer; selection-color: %onPrimaryContainer; }
QPushButton {
    background: transparent; color: %primary; border: none; border-radius: 18px;
    padding: 8px 16px; font-size: 14px; font-weight: 600;
}
QPushButton:hover { background: %primaryContainer; }
QPushButton:disabled { color: %outline; }
QPushButton[filled="true"] { background: %primary; color: %onPrimary; min-height: 20px; }
QPushButton[filled="true"]:hover { background: %primaryHover; }
QPushButton[filled="true"]:disabled { background: %outlineVariant; color: %onSurfaceVariant; }
QPushButton:focus { border: 2px solid %primary; padding: 6px 14px; }
QPushButton[filled="true"]:focus { border: 2px solid %inverseSurface; }
QToolButton { background: transparent; border: none; border-radius: 18px; padding: 6px; }
QToolButton:hover { background: %primaryContainer; }
QToolButton:focus { border: 2px solid %primary; padding: 4px; }
QFrame#cartLine:focus { border: 2px solid %primary; border-radius: 6px; }
QFrame#cartLine[changed="true"] { background: %primaryContainer; border-radius: 6px; }
QLabel#cartNote { color: %primary; }
QLabel#cartNote[refused="true"] { color: %error; font-weight: 600; }
QToolButton[named="true"] { font-size: 14px; font-weight: 600; color: %primary; }
QToolButton[named="true"]:disabled { color: %outline; }
QToolButton#homeAction { border: 1px solid %outlineVariant; border-radius: 8px; padding: 8px 14px; }
QToolButton#homeAction:hover { background: %primaryContainer; border-color: %primary; }
QToolButton#homeAction:focus { border: 2px solid %primary; padding: 7px 13px; }
QLabel#sectionTitle { font-size: 15px; font-weight: 600; color: %onSurfaceVariant; }
QToolButton:disabled { background: transparent; }
QFrame#card {
    background: %surface; border: 1px solid %outlineVariant; border-radius: 12px;
}
QFrame#card:hover { background: %primaryContainer; border-color: %primary; }
QFrame#card:focus { border: 2px solid %primary; }
QLabel#cardTitle { font-size: 15px; font-weight: 600; background: transparent; }
QLabel#cardIcon { color: %primary; background: transparent; }
QFrame#userRow { background: %surface; border-bottom: 1px solid %outlineVariant; }
QLabel#rowTitle { font-size: 15px; }
QFrame#messageBar { background: %inverseSurface; border-radius: 6px; }
QLabel#messageText { color: %onInverseSurface; font-size: 14px; }
QDialog { background: %surfaceContainer; border: 1px solid %outlineVariant; }
QLabel#dialogTitle { font-size: 20px; }
QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }
QMessageBox QLabel#qt_msgbox_label { font-size: 15px; font-weight: 600; min-width: 380px; }
QMessageBox QLabel#qt_msgbox_informativelabel { min-width: 380px; }
QToolTip { background: %inverseSurface; color: %onInverseSurface; border: none; padding: 4px; }
QTabBar::tab {
    background: transparent; color: %onSurfaceVariant; border: none;
    border-bottom: 2px solid %outlineVariant; padding: 10px 16px; font-size: 14px; font-weight: 600;
}
QTabBar::tab:selected { color: %primary; border-bottom: 2px solid %primary; }
QTabBar::tab:hover { background: %surfaceContainer; }
QScrollBar:vertical { background: transparent; width: 12px; }
QScrollBar:horizontal { background: transparent; height: 12px; }
QScrollBar::handle { background: %outlineVariant; border-radius: 4px; margin: 2px; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::handle:hover { background: %outline; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)");
    const std::pair<const char*, QColor> roles[] = {
        {"%primaryHover", c.primary.lighter(115)},
        {"%primaryContainer", c.primaryContainer},
        {"%onPrimaryContainer", c.onPrimaryContainer},
        {"%primary", c.primary},
        {"%onPrimary", c.onPrimary},
        {"%surfaceContainer", c.surfaceContainer},
        {"%surface", c.surface},
        {"%onSurfaceVariant", c.onSurfaceVariant},
        {"%onSurface", c.onSurface},
        {"%outlineVariant", c.outlineVariant},
        {"%outline", c.outline},
        {"%inverseSurface", c.inverseSurface},
        {"%error", c.error},
        {"%onInverseSurface", c.onInverseSurface},
    };
    // Longer names first, so that "%primaryContainer" is not read as "%primary".
    for (const auto& [name, color] : roles) {
        // Replaces every occurrence with the colour as "#rrggbb", without alpha. Were "%primary"
        // handled first, "%primaryContainer" would end up as a colour followed by "Container", and
        // the rule would not parse. "%onPrimaryContainer" is not at risk from "%primary", as the
        // percent sign is part of the name. A placeholder without an entry in the table stays in
        // the sheet unreplaced.
        css.replace(QLatin1String(name), color.name());
    }
    return css;
}

void applyTheme(QApplication& app) {
    const ColorScheme& c = colors();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The palette covers what the sheet has no rule for, and code that draws with palette colours.
    // Where both speak, the sheet wins, so a role changed in one place should be changed in the
    // other.
    QPalette palette;
    palette.setColor(QPalette::Window, c.surface);
    palette.setColor(QPalette::WindowText, c.onSurface);
    palette.setColor(QPalette::Base, c.surface);
    palette.setColor(QPalette::AlternateBase, c.surfaceContainer);
    palette.setColor(QPalette::Text, c.onSurface);
    palette.setColor(QPalette::PlaceholderText, c.onSurfaceVariant);
    palette.setColor(QPalette::Button, c.surfaceContainer);
    palette.setColor(QPalette::ButtonText, c.primary);
    palette.setColor(QPalette::Highlight, c.primary);
    palette.setColor(QPalette::HighlightedText, c.onPrimary);
    palette.setColor(QPalette::ToolTipBase, c.inverseSurface);
    palette.setColor(QPalette::ToolTipText, c.onInverseSurface);
    palette.setColor(QPalette::Link, c.primary);
    // setColor without a group sets the active, inactive and disabled colours together, so these
    // two must come after the general ones or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::Text, c.outline);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, c.outline);
    QApplication::setPalette(palette);
    app.setStyleSheet(styleSheet(c));
}

}  // namespace velastra::ui
