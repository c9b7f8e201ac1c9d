#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace velastra {

// The fonts of a PDF document: DejaVu Sans for normal and bold text, with Noto Sans
// Symbols 2 behind them for characters that DejaVu Sans lacks (when it could be loaded).
struct PdfTheme {
    QString family;                // of the regular and the bold font
    QStringList fallbackFamilies;  // tried glyph by glyph after `family`

    // Black text of that size; text without a style of its own is 12 points, regular.
    QFont font(double pointSize = 12.0, bool bold = false) const;
};

// The three fonts that every PDF document is set in, shipped as assets under
// "assets/fonts/". Each is loaded once per run and kept; needs a QGuiApplication.
class PdfFonts final {
public:
    PdfFonts() = delete;

    // Loads the fonts not loaded yet. Throws std::runtime_error when the regular or the bold
    // font cannot be loaded; a symbols font that cannot be loaded is left out without error
    // and tried again on the next call.
    static void ensureLoaded();
    // A new theme over the loaded fonts; only valid after ensureLoaded() has succeeded.
    static PdfTheme theme();

    // Where the assets are read from: the application's resources (":/") unless a test
    // points it at a directory. Changing it forgets the fonts loaded so far.
    static void setAssetRoot(const QString& root);
};

}  // namespace velastra
