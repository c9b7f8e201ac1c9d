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
    Search = 0xe8b6,
    ShoppingCart = 0xe8cc,
    ClearAll = 0xe0b8,
    RemoveCircleOutline = 0xe15d,
    AddCircleOutline = 0xe148,
    Delete = 0xe872,
    Refresh = 0xe5d5,
    CheckCircle = 0xe86c,
    Medication = 0xf033,
    Stock = 0xe179,
    Event = 0xe878,
    Payments = 0xef63,
    Edit = 0xe3c9,
    DeleteOutline = 0xe92e,
    Add = 0xe145,
    ArrowDownward = 0xe5db,
    ArrowUpward = 0xe5d8,
    CalendarToday = 0xe935,
    ChevronLeft = 0xe5cb,
    ChevronRight = 0xe5cc,
    Settings = 0xe8b8,
    Storefront = 0xea12,
    Download = 0xf090,
    Receipt = 0xe8b0,
    Warning = 0xe002,
    Error = 0xe000,
    Schedule = 0xe8b5,
    Wallet = 0xe850,
    Print = 0xe8ad,
    Backup = 0xe864,
    Restore = 0xe8b3,
    Cloud = 0xe2bd,
};

// Registers the icon font built into the resources. False when the font cannot be loaded;
// icons then show as empty squares and everything else works.
bool registerIconFont();

QFont iconFont(int pixelSize);
QString glyph(Icon icon);
// The glyph drawn in `color` at `pixelSize`, for buttons and actions.
QIcon makeIcon(Icon icon, const QColor& color, int pixelSize = 24);

}  // namespace velastra::ui
