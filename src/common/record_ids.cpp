/*
 * Builds record ids from a prefix, the clock's milliseconds and a suffix, and draws random strings
 * from an alphabet the caller gives.
 */
#include "record_ids.h"

#include <QRandomGenerator>

#include <cstring>

#include "clock.h"
#include "store/record_box.h"

namespace velastra::ids {

QString secureRandom(int count, const char* alphabet) {
    // The length leaves out the terminating zero, so every index below it is a character of a
    // non-empty alphabet.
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

QString withPlainSuffix(const char* prefix, const store::RecordBox& box) {
    QString id;
    do {
        // A retry reads the clock again too, so both parts of the id may change.
        id = make(prefix, QString::number(QRandomGenerator::global()->bounded(99999)));
    } while (box.containsKey(id.toStdString()));
    return id;
}

}  // namespace velastra::ids
