#pragma once

#include "networkstatistics.h"
#include "recordingsettings.h"
#include "sessionhandler.h"
#include "translatablewidget.h"

#include <QMap>

#include <chrono>
#include <functional>
#include <memory>

class CountingValue;
class QAction;
class QGridLayout;
class QLabel;
class NetworkDetailsPanel;
class QScrollArea;
class QTimer;
class UniverseActivityWidget;

// Page 1 of the main window: shows the running session (waiting for the start
// condition, recording), the elapsed time, the countdown of a timed stop, the trigger
// channel's live value and one activity indicator per recorded universe. Driven only by
// the session events, whose second handler it is after the engine: it reads the events'
// copies and never the engine's data. Its Stop asks for the session's end. GUI thread only.
class RecordingPage : public TranslatableWidget<QWidget>, public SessionHandler
{
    Q_OBJECT
public:
    enum class State
    {
        Idle = 0,
        Waiting = 1,
        Recording = 2,
    };

    explicit RecordingPage(QWidget* parent = nullptr);

    State state() const { return m_state; }
    const RecordingSettings& sessionSettings() const { return m_settings; }
    QAction* stopAction() const { return m_stopAction; }
    QLabel* elapsedLabel() const { return m_elapsedLabel; }
    // The time left before the length limit; shown only in the limit's last minutes.
    QLabel* remainingLabel() const { return m_remainingLabel; }
    QLabel* mainLabel() const { return m_mainLabel; }
    QLabel* secondaryLabel() const { return m_secondaryLabel; }
    // What may keep the running capture from receiving everything; hidden when nothing.
    QLabel* warningLabel() const { return m_warningLabel; }
    QGridLayout* activityGrid() const { return m_grid; }
    UniverseActivityWidget* activityWidget(int universe) const { return m_activity.value(universe); }
    CountingValue* elapsedCounter() const { return m_elapsed; }
    CountingValue* countdownCounter() const { return m_countdown; }
    // Where the running capture's statistics are read: the copy it last published, or null.
    using StatisticsSource = std::function<std::shared_ptr<const NetworkStatistics::Snapshot>()>;
    void setStatisticsSource(StatisticsSource source) { m_statisticsSource = std::move(source); }
    // Shows or hides the network details below the indicators.
    QAction* networkDetailsAction() const { return m_detailsAction; }
    NetworkDetailsPanel* networkDetails() const { return m_details; }
    // The capture's statistics are read this often while a session runs.
    static constexpr int kNetworkRefreshMs = 250;

    // Up to this many universes get large tiles, two to a row; more get compact tiles, as
    // many to a row as fit (at most kMaximumColumns), so that sixteen fit on one screen.
    static constexpr int kLargeTileUniverses = 4;
    static constexpr int kMaximumColumns = 4;

    // SessionHandler; what comes while no session runs is ignored.
    void recordingInitiated(const RecordingSettings& settings) override;
    void recordingStarted(const QDateTime& startTime) override;
    void universeDataReceived(const bitvector& universes) override;
    void triggerValueReceived(quint32 universe, quint32 value) override;
    void recordingStopped(const StoppedRecordingEvent& event) override;
    void takeFinished(const TakeFinishedEvent& event) override;
    void protocolWarning(const QString& warning) override;
    // Shown until the session ends; the engine tells of a failure after it.
    void crashRecoveryWriteFailed(const QString& path, const QString& error) override;

Q_SIGNALS:
    // The user pressed Stop: the running session is to end.
    void stopRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void retranslate() override;
    // The message of a recording cut by the length limit; waits until it is closed.
    virtual void showMaximumLengthMessage();

private:
    // Each warning once, in the order they came.
    void addWarning(const QString& text);
    void stop();
    void reset();
    void clearActivity();
    // Places the indicators in the grid, again whenever the column count changes.
    void layoutActivity();
    int activityColumns() const;
    void showElapsed(std::chrono::milliseconds time);
    void showRemaining(std::chrono::milliseconds elapsed);
    void showCountdown(std::chrono::milliseconds time);
    QString universeName(int universe) const;
    // Reads the running capture's statistics into the indicators and the details.
    void refreshNetwork();

    State m_state = State::Idle;
    RecordingSettings m_settings;
    QAction* m_stopAction;
    QLabel* m_elapsedLabel;
    QLabel* m_remainingLabel;
    qint64 m_limitMs = 0; // of the running recording (take)
    QLabel* m_mainLabel;
    QLabel* m_secondaryLabel;
    QLabel* m_warningLabel;
    QStringList m_warnings;
    QScrollArea* m_scrollArea;
    QWidget* m_gridWidget;
    QGridLayout* m_grid;
    QMap<int, UniverseActivityWidget*> m_activity;
    int m_activityColumns = 0; // as laid out; 0 for none
    CountingValue* m_elapsed;
    CountingValue* m_countdown;
    QAction* m_detailsAction;
    NetworkDetailsPanel* m_details;
    QTimer* m_networkTimer;
    StatisticsSource m_statisticsSource;
};
