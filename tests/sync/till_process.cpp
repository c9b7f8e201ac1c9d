/*
 * Runs a till program as a child process: settings go in as arguments, commands as lines on its
 * standard input, and its output comes back line by line to the handler. The test's own ends set
 * _endExpected before they act, and the finished handler reads it to tell them from a crash or an
 * early exit.
 */
#include "till_process.h"

#include <csignal>

#include <iostream>

#include "load_events.h"

namespace velastra::test {

TillProcess::TillProcess(Settings settings, LineHandler onLine)
    : _settings(std::move(settings)), _onLine(std::move(onLine)) {
    connect(&_process, &QProcess::readyReadStandardOutput, this, [this] { readLines(); });
    connect(&_process, &QProcess::readyReadStandardError, this, [this] { readErrors(); });
    connect(&_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus how) {
        // Output still buffered is handed on before the end is judged.
        readLines();
        readErrors();
        const bool killed = how == QProcess::CrashExit;
        if (!_endExpected) {
            _unexpectedEnd = killed ? QStringLiteral("crashed")
                                    : QStringLiteral("ended with exit code %1").arg(exitCode);
        }
        // kill() expects the end too, so it is the exit status that keeps a killed run from
        // counting as a clean quit.
        _quitCleanly = _endExpected && !killed && exitCode == 0;
    });
}

// Waiting here lets the finished handler run while the fields it uses still exist. SIGKILL also
// ends a frozen till.
TillProcess::~TillProcess() {
    if (running()) {
        _endExpected = true;
        _process.kill();
        _process.waitForFinished(5000);
    }
}

void TillProcess::start() {
    _endExpected = false;
    _quitCleanly = false;
    // Another seed at each start, so that a till started again does not sell as it did.
    const quint32 seed = _settings.seed + static_cast<quint32>(_starts) * 7919U;
    // Raised after the seed is taken: with seed 100 the first start passes 100 and the second
    // 8019.
    ++_starts;
    _process.start(_settings.program,
                   {_settings.folder, _settings.code, QString::number(seed),
                    QString::number(_settings.minGapMs), QString::number(_settings.maxGapMs)});
    // _stopped outlasts a run, so a till killed after stopSelling() does not sell again when
    // restarted.
    if (_stopped) {
        send(load::kStop);
    }
}

void TillProcess::kill() {
    _endExpected = true;
    _process.kill();
    // The finished handler runs within this wait, so once the process has ended the test can call
    // start() straight away.
    _process.waitForFinished(10000);
}

void TillProcess::freeze() {
    if (running()) {
        ::kill(static_cast<pid_t>(_process.processId()), SIGSTOP);
    }
}

void TillProcess::thaw() {
    if (running()) {
        ::kill(static_cast<pid_t>(_process.processId()), SIGCONT);
    }
}

void TillProcess::stopSelling() {
    _stopped = true;
    if (running()) {
        send(load::kStop);
    }
}

void TillProcess::quit() {
    _endExpected = true;
    send(load::kQuit);
}

void TillProcess::send(const char* command) {
    _process.write(QByteArray(command) + '\n');
}

void TillProcess::readLines() {
    // Takes whole lines only; a piece without its newline stays buffered until the rest arrives.
    while (_process.canReadLine()) {
        const QByteArray line = _process.readLine().trimmed();
        if (!line.isEmpty()) {
            _onLine(_settings.code, line.toStdString());
        }
    }
}

void TillProcess::readErrors() {
    const QByteArray text = _process.readAllStandardError();
    for (const QByteArray& line : text.split('\n')) {
        if (!line.trimmed().isEmpty()) {
            std::cerr << '[' << _settings.code.toStdString() << "] " << line.toStdString() << '\n';
        }
    }
}

}  // namespace velastra::test
