#include "icons.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace velastra::ui {
bool registerIconFont() {
    return QFontDatabase::addApplicationFont(
               QStringLiteral(":/velastra/fonts/MaterialIcons-Regular.ttf")) >= 0;
}

QFont iconFont(int pixelSize) {
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

QString glyph(Icon icon) {
    const char32_t code = static_cast<char32_t>(icon);
    return QString::fromUcs4(&code, 1);
}

QIcon makeIcon(Icon icon, const QColor& color, int pixelSize) {
    // Drawn once for each look: rows that come and go (a cart line for every scan) take the
    // drawn icon again rather than drawing it anew. Icons are made on the GUI thread only.
    static QHash<quint64, QIcon> drawn;
    const quint64 look = (static_cast<quint64>(icon) << 48) ^
                         (static_cast<quint64>(pixelSize & 0xFFFF) << 32) ^ color.rgba();
    if (const auto found = drawn.constFind(look); found != drawn.cend()) {
        return *found;
    }
    // Drawn at twice the size so that it stays sharp on high-density screens.
    const int side = pixelSize * 2;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(iconFont(side));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, glyph(icon));
    painter.end();
    pixmap.setDevicePixelRatio(2.0);
    const QIcon made(pixmap);
    drawn.insert(look, made);
    return made;
}

}  // namespace velastra::ui
