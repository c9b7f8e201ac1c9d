#pragma once

#include <QDate>
#include <QStringList>

namespace velastra::backup {

// How many daily copies are kept, and for how many calendar weeks one copy is kept.
inline constexpr int kDailyCopiesKept = 7;
inline constexpr int kWeeksKept = 4;

// The daily copies to remove among the folder names of the backups folder: every folder
// named YYYY-MM-DD except the newest seven and, for each of the last four calendar weeks
// (Monday to Sunday, this week included), the earliest copy of that week. The earliest is
// kept because it stays the week's copy as later days come and go. Today's copy is always
// kept, even behind copies of later dates (a clock set back). Other names are left alone.
QStringList dailyCopiesToRemove(const QStringList& folderNames, const QDate& today);

// The folder name of the daily copy of `day`.
QString dailyFolderName(const QDate& day);

}  // namespace velastra::backup
