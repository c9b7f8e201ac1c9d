#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

#include <functional>
#include <string>

namespace velastra::test {

// A till of the load test as a program of its own (chain_load_till) on its folder: started,
// killed (SIGKILL) and started again on the same folder, told to stop selling and to quit.
// Each line it prints goes to `onLine`; what it says on standard error goes to this
// program's, after its code.
class TillProcess final : public QObject {
public:
    using LineHandler = std::function<void(const QString& code, const std::string& line)>;

    struct Settings {
        QString program;
        QString folder;
        QString code;
        quint32 seed = 0;
        int minGapMs = 2000;
        int maxGapMs = 6000;
    };

    TillProcess(Settings settings, LineHandler onLine);
    ~TillProcess() override;

    const QString& code() const { return _settings.code; }
    // Starts the program; told "stop" already once stopSelling() was called.
    void start();
    // SIGKILL, then waits for its end.
    void kill();
    // SIGSTOP and SIGCONT: a computer that hangs, wherever the program was, and wakes again.
    void freeze();
    void thaw();
    void stopSelling();
    void quit();
    bool running() const { return _process.state() != QProcess::NotRunning; }
    int starts() const { return _starts; }
    // Why the program ended other than killed by the test or told to quit, if it did.
    const QString& unexpectedEnd() const { return _unexpectedEnd; }
    // Whether the last run ended when told to quit, with exit code 0.
    bool quitCleanly() const { return _quitCleanly; }

private:
    void send(const char* command);
    void readLines();
    void readErrors();

    Settings _settings;
    LineHandler _onLine;
    QProcess _process;
    int _starts = 0;
    bool _stopped = false;
    bool _endExpected = false;
    bool _quitCleanly = false;
    QString _unexpectedEnd;
};

}  // namespace velastra::test
