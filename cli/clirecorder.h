#pragma once

#include "cliapplication.h"
#include "cliarguments.h"
#include "networkwatch.h"
#include "recordingsessiontakes.h"
#include "statusline.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>

#include <memory>
#include <optional>

class QTextStream;
class QuorvelProject;
class SignalWatcher;

namespace Cli {

// The record command: one recording session from the options to a saved file, driven by
// the session events that the application object hands over. Main thread only.
class Recorder : public QObject, public SessionHandler
{
    Q_OBJECT
public:
    Recorder(const RecordOptions& options, QTextStream& out, QTextStream& err, QObject* parent = nullptr);
    ~Recorder() override;

    // Checks the output file, chooses the interface and starts the session. No value when
    // the session runs (the event loop's exit code tells the end), else the exit code.
    std::optional<int> start();

    void recordingStarted(const QDateTime& startTime) override;
    void universeDataReceived(const bitvector& universes) override;
    void triggerValueReceived(quint32 universe, quint32 value) override;
    void recordingStopped(const StoppedRecordingEvent& event) override;
    void takeFinished(const TakeFinishedEvent& event) override;
    void failedToOpenFile() override;
    void failedToStartProtocol(const QString& reason) override;
    void protocolWarning(const QString& warning) override;
    // Said once, and kept in the status line: the recording goes on.
    void crashRecoveryWriteFailed(const QString& path, const QString& error) override;

private:
    enum class State
    {
        Idle,
        Waiting,
        Recording,
        Stopping,
        Done,
    };

    void userStop();
    void printProgress();
    // The newest warning from the network statistics, kept on the status line a while.
    QString networkWarning();
    void note(const QString& line);
    void fail(const QString& line);
    void finish(int code);
    // Saves take number `take` (1 for the first, or the only one) of the recording.
    int save(QuorvelProject& project, int take);
    // Saves to path with progress; false with the reason printed.
    bool saveTo(QuorvelProject& project, const QString& path);
    std::optional<int> chooseInterface(int* index);

    RecordOptions m_options;
    QTextStream& m_out;
    QTextStream& m_err;
    State m_state = State::Idle;
    // Declared before the project so that it goes after it: a signal during the project's
    // teardown then still cannot kill the process halfway.
    std::unique_ptr<SignalWatcher> m_signals;
    // Before the project: the next take it readies goes only after the project's session.
    RecordingSessionTakes m_takes;
    std::unique_ptr<QuorvelProject> m_project;
    int m_takesCode = 0; // the worst exit code of the takes saved so far
    QElapsedTimer m_elapsed;
    StatusLine m_status;
    bitvector m_activity = bitvector(kUniverseCount);
    std::optional<std::pair<quint32, quint32>> m_trigger;
    bool m_news = false;
    NetworkWatch m_watch{m_options.protocol};
    QString m_warning;
    QElapsedTimer m_warningShown;
    static constexpr qint64 kWarningShownMs = 10000;
    bool m_recoveryLost = false; // a crash-recovery file of this recording could not be written
};

} // namespace Cli
