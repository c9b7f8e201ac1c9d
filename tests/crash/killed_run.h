#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

#include "run_check.h"

namespace velastra::crash {

// When to kill the sale loop.
struct KillPlan {
    enum class Kind { AfterMs, AfterSales };
    Kind kind = Kind::AfterMs;
    int sales = 0;    // AfterSales: reported sales to wait for first
    int delayMs = 0;  // after the start, or after those sales
};

// What a run of the sale loop left on its pipes, and how it ended.
struct KilledRun {
    QByteArray output;
    QByteArray errors;
    bool killed = false;  // false: it ended by itself or never started, a failure of its own
    QString failure;      // why it was not killed as planned
};

// Starts `program` on the data directory in the given mode, kills it with SIGKILL as
// planned and waits for its end.
KilledRun runAndKill(const QString& program, const QString& directory, const QString& mode,
                     const KillPlan& plan);

// The sales of the complete lines of the output; a line cut short by the kill is ignored,
// any other line is a problem.
std::vector<ReportedSale> reportedSales(const QByteArray& output,
                                        std::vector<std::string>& problems);

}  // namespace velastra::crash
