#pragma once

#include <QColor>
#include <QString>

class QApplication;

namespace velastra::ui {

// The one colour every other colour of the application is derived from.
inline constexpr QRgb kSeedColor = 0xFF0EA5E9;

// A light colour scheme: the roles of the design language, as tones of the seed's hue.
struct ColorScheme {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor surface;
    QColor surfaceContainer;
    QColor onSurface;
    QColor onSurfaceVariant;  // muted text
    QColor outline;
    QColor outlineVariant;  // borders and dividers
    QColor inverseSurface;  // the message bar
    QColor onInverseSurface;
    QColor error;

    static ColorScheme fromSeed(const QColor& seed);
};

// The scheme in use: from kSeedColor.
const ColorScheme& colors();

// Fixed colours that mean the same on every scheme (a user who can or cannot sign in).
inline constexpr QRgb kGreen = 0xFF4CAF50;
inline constexpr QRgb kRed = 0xFFF44336;
// A date that comes near: dark enough to read as text on a light tile.
inline constexpr QRgb kAmber = 0xFFB26A00;

// Sets the palette and the style sheet of the application.
void applyTheme(QApplication& app);
QString styleSheet(const ColorScheme& scheme);

}  // namespace velastra::ui
