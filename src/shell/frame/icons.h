#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

namespace velastra::ui {

// Code points of the Material Icons font.
enum class Icon : char32_t {
    ArrowBack = 0xe5c4,
    ArrowDropDown = 0xe5c5,
    PointOfSale = 0xf17e,
    Inventory = 0xe1a1,
    SwapHoriz = 0xe8d4,
    MoneyOff = 0xe25c,
    BarChart = 0xe26b,
    Group = 0xe7ef,
    Logout = 0xe9ba,
    Visibility = 0xe8f4,
    VisibilityOff = 0xe8f5,
    PersonAdd = 0xe7fe,
    VerifiedUser = 0xe8e8,
    PersonOff = 0xe510,
    Key = 0xe73c,
};

// Registers the icon font built into the resources. False when the font cannot be loaded;
// icons then show as empty squares and everything else works.
bool registerIconFont();

QFont iconFont(int pixelSize);
QString glyph(Icon icon);
// The glyph drawn in `color` at `pixelSize`, for buttons and actions.
QIcon makeIcon(Icon icon, const QColor& color, int pixelSize = 24);

}  // namespace velastra::ui
