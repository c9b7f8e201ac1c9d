/*
 * Runs a separate program, kills it at a planned moment and turns what it printed into a list of
 * sales. runAndKill starts the process and lets collectUntil gather its output until the moment to
 * kill has come; then it drains both pipes and notes why a run did not go as planned.
 * reportedSales parses that output afterwards and needs nothing from the process.
 */
#include "killed_run.h"

#include <QElapsedTimer>
#include <QList>
#include <QProcess>

namespace velastra::crash {
namespace {

// No sale within this time means the loop is stuck, not slow.
constexpr qint64 kSalesTimeoutMs = 20'000;

// Counts line ends, so a line still being written is not counted as a sale yet.
int completeLines(const QByteArray& output) {
    return static_cast<int>(output.count('\n'));
}

// Collects standard output until `done` holds, the time runs out or the process ends.
template <typename Done>
void collectUntil(QProcess& process, QByteArray& output, qint64 timeoutMs, Done done) {
    QElapsedTimer timer;
    timer.start();
    // `done` is tested before the clock, so a goal met at the last moment still counts. Output
    // left in the pipe when the process ends is not read here; runAndKill reads it after the wait.
    while (!done() && process.state() == QProcess::Running) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0) {
            return;
        }
        process.waitForReadyRead(static_cast<int>(left));
        output += process.readAllStandardOutput();
    }
}

}  // namespace

KilledRun runAndKill(const QString& program, const QString& directory, const QString& mode,
                     const KillPlan& plan) {
    KilledRun run;
    QProcess process;
    process.setProgram(program);
    process.setArguments({directory, mode});
    process.start();
    if (!process.waitForStarted(10'000)) {
        run.failure = QStringLiteral("the sale loop did not start: ") + process.errorString();
        return run;
    }
    QElapsedTimer sinceStart;
    sinceStart.start();

    if (plan.kind == KillPlan::Kind::AfterSales) {
        collectUntil(process, run.output, kSalesTimeoutMs,
                     [&] { return completeLines(run.output) >= plan.sales; });
        // Only a process that still runs is reported as stuck. One that ended early falls through
        // to the exit status message below.
        if (completeLines(run.output) < plan.sales && process.state() == QProcess::Running) {
            run.failure =
                QStringLiteral("no %1 sales within %2 ms").arg(plan.sales).arg(kSalesTimeoutMs);
        }
        collectUntil(process, run.output, plan.delayMs, [] { return false; });
    } else {
        // The delay counts from the start: with delayMs 50 and 3 ms already gone, 47 remain. A
        // negative rest returns at once.
        collectUntil(process, run.output, plan.delayMs - sinceStart.elapsed(),
                     [] { return false; });
    }

    if (process.state() == QProcess::Running) {
        process.kill();
        run.killed = true;
    }
    process.waitForFinished(10'000);
    run.output += process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    // An earlier failure text is kept, since it names the first cause.
    if (!run.killed && run.failure.isEmpty()) {
        run.failure =
            QStringLiteral("the sale loop ended by itself with status %1").arg(process.exitCode());
    }
    return run;
}

std::vector<ReportedSale> reportedSales(const QByteArray& output,
                                        std::vector<std::string>& problems) {
    std::vector<ReportedSale> sales;
    // Cutting at the last line end drops a torn line: "1 s_a\n2 s_" gives only sale 1. It also
    // keeps split from returning an empty last line.
    const int end = static_cast<int>(output.lastIndexOf('\n'));
    if (end < 0) {
        return sales;
    }
    for (const QByteArray& line : output.left(end).split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        bool isNumber = false;
        // isNumber stays false unless there are exactly two parts, so parts[1] below is not
        // touched on a shorter line.
        const qint64 receiptNo = parts.size() == 2 ? parts[0].toLongLong(&isNumber) : 0;
        if (!isNumber || !parts[1].startsWith("s_")) {
            problems.push_back("unexpected output line: " + line.toStdString());
            continue;
        }
        sales.push_back({receiptNo, QString::fromLatin1(parts[1])});
    }
    return sales;
}

}  // namespace velastra::crash
