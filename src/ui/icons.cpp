#include "icons.h"

#include <QFontDatabase>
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
    return QIcon(pixmap);
}

}  // namespace velastra::ui
