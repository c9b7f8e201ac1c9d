/*
 * Picks which daily backup folders to delete. Names become dates, sorted oldest first, and two
 * passes fill one set of dates to keep: the newest copies, then the first of each recent week.
 * What is left over is returned.
 */
#include "rotation.h"

#include <algorithm>
#include <set>
#include <vector>

namespace velastra::backup {
namespace {

const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

QDate mondayOf(const QDate& day) {
    return day.addDays(1 - day.dayOfWeek());
}

}  // namespace

QString dailyFolderName(const QDate& day) {
    return day.toString(kDayFormat);
}

QStringList dailyCopiesToRemove(const QStringList& folderNames, const QDate& today) {
    std::vector<QDate> days;
    for (const QString& name : folderNames) {
        const QDate day = QDate::fromString(name, kDayFormat);
        // Formatting the date back proves that the name returned for removal is exactly the
        // folder's own.
        if (day.isValid() && dailyFolderName(day) == name) {
            days.push_back(day);
        }
    }
    std::sort(days.begin(), days.end());

    std::set<QDate> kept;
    for (auto it = days.rbegin(); it != days.rend() && kept.size() < kDailyCopiesKept; ++it) {
        kept.insert(*it);
    }
    // Today's copy, just made, stays even when the clock was set back behind newer ones.
    kept.insert(today);
    // With today on Wednesday 2024-05-15, Monday is 05-13 and 21 days earlier gives 04-22, the
    // oldest week that counts.
    const QDate oldestWeek = mondayOf(today).addDays(-7 * (kWeeksKept - 1));
    std::set<QDate> weeksSeen;
    for (const QDate& day : days) {
        const QDate week = mondayOf(day);
        if (week >= oldestWeek && weeksSeen.insert(week).second) {
            kept.insert(day);
        }
    }

    QStringList removed;
    for (const QDate& day : days) {
        if (!kept.contains(day)) {
            removed.append(dailyFolderName(day));
        }
    }
    return removed;
}

}  // namespace velastra::backup
