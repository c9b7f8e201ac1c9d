#include "pdf_fonts.h"

#include <QFile>
#include <QFontDatabase>

#include <stdexcept>

// The resource holding the fonts is compiled into this static library; nothing else refers
// to it, so it has to be pulled in by name, once.
static void initFontResources() {
    static bool registered = false;
    if (!registered) {
        Q_INIT_RESOURCE(pdf_fonts);
        registered = true;
    }
}

namespace velastra {
namespace {

constexpr const char* kRegularAsset = "assets/fonts/DejaVuSans.ttf";
constexpr const char* kBoldAsset = "assets/fonts/DejaVuSans-Bold.ttf";
constexpr const char* kSymbolsAsset = "assets/fonts/NotoSansSymbols2-Regular.ttf";

struct FontSlot {
    int id = -1;  // the application font, or -1 while empty
    QString family;
    bool filled() const { return id >= 0; }
};

struct Slots {
    QString assetRoot = QStringLiteral(":/");
    FontSlot regular;
    FontSlot bold;
    FontSlot symbols;
};

Slots& fontSlots() {
    static Slots s;
    return s;
}

FontSlot loadFont(const char* asset) {
    QFile file(fontSlots().assetRoot + QLatin1String(asset));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(std::string("Unable to load asset: \"") + asset + "\".");
    }
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty()) {
        throw std::runtime_error(std::string("Unable to read the font in asset \"") + asset +
                                 "\".");
    }
    return FontSlot{id, families.first()};
}

void fill(FontSlot& slot, const char* asset) {
    if (!slot.filled()) {
        slot = loadFont(asset);
    }
}

void forget(FontSlot& slot) {
    if (slot.filled()) {
        QFontDatabase::removeApplicationFont(slot.id);
    }
    slot = FontSlot{};
}

}  // namespace

QFont PdfTheme::font(double pointSize, bool bold) const {
    QFont f;
    f.setFamilies(QStringList{family} + fallbackFamilies);
    f.setPointSizeF(pointSize);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    // The layout is measured and drawn with the fonts' own metrics, as the PDF keeps them.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void PdfFonts::ensureLoaded() {
    initFontResources();
    Slots& s = fontSlots();
    fill(s.regular, kRegularAsset);
    fill(s.bold, kBoldAsset);
    try {
        fill(s.symbols, kSymbolsAsset);
    } catch (const std::runtime_error&) {
        // Documents go without a fallback font; the next document tries again.
    }
}

PdfTheme PdfFonts::theme() {
    const Slots& s = fontSlots();
    PdfTheme theme;
    theme.family = s.regular.family;
    if (s.symbols.filled()) {
        theme.fallbackFamilies << s.symbols.family;
    }
    return theme;
}

void PdfFonts::setAssetRoot(const QString& root) {
    Slots& s = fontSlots();
    s.assetRoot = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    forget(s.regular);
    forget(s.bold);
    forget(s.symbols);
}

}  // namespace velastra
