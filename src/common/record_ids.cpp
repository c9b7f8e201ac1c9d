#include "record_ids.h"

#include <QRandomGenerator>

#include <cstring>

#include "clock.h"

namespace velastra::ids {

QString secureRandom(int count, const char* alphabet) {
    const auto size = static_cast<quint32>(std::strlen(alphabet));
    QString out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        out.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(size)]));
    }
    return out;
}

QString make(const char* prefix, const QString& suffix) {
    return QLatin1String(prefix) + QString::number(clock::now().toMSecsSinceEpoch()) +
           QLatin1Char('_') + suffix;
}

QString withPlainSuffix(const char* prefix) {
    return make(prefix, QString::number(QRandomGenerator::global()->bounded(99999)));
}

}  // namespace velastra::ids
