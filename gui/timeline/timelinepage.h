#pragma once

#include "quorvelproject.h"

#include <QWidget>

#include <memory>

class ChangeNavigator;
class ChannelSummaryLoader;
class NetworkOutput;
class NetworkOutputControls;
class QHBoxLayout;
class QLabel;
class QTabBar;
class RecordingStore;
class TimeCursor;
class TimelinePlayer;
class TimelineView;
class TimescaleModel;
class TraceBand;
class TraceSet;
class TrimState;
class UniverseChannelSheet;
class UniverseFrameReader;

// The page showing a finished recording: a tab per recorded universe, the channel grid
// at the cursor and the timeline view below it.
//
// The main window embeds it: it builds the page with the engine's shared models, puts
// its menu bar in with setMenuBar, and whenever it shows a recording (after resetting the
// models) passes the project's store and metadata to setRecording and calls
// refreshUniverses. GUI thread only.
class TimelinePage : public QWidget
{
    Q_OBJECT

public:
    // The models are not owned and must outlive the page.
    TimelinePage(TimeCursor* cursor, TimescaleModel* timescale, TrimState* trimState, TimelinePlayer* player,
                 QWidget* parent = nullptr);
    ~TimelinePage() override;

    // Shown left of the page; the page takes ownership.
    void setMenuBar(QWidget* menuBar);
    // The store is not owned and must outlive the page or be replaced first; nullptr
    // shows no recording. Call refreshUniverses afterwards.
    void setRecording(RecordingStore* store, const RecordingMetadata& metadata);

    // Rebuilds the universe tabs from the recording's metadata and shows the lowest one.
    void refreshUniverses();

    QTabBar* universeTabs() const { return m_tabs; }
    UniverseChannelSheet* channelSheet() const { return m_sheet; }
    TimelineView* timelineView() const { return m_view; }
    NetworkOutput* networkOutput() const { return m_output; }
    ChannelSummaryLoader* summaryLoader() const { return m_summary; }
    ChangeNavigator* changeNavigator() const { return m_navigator; }
    TraceSet* traces() const { return m_traces; }
    TraceBand* traceBand() const { return m_band; }
    // Says why a command did nothing (a change search at the recording's end).
    QLabel* statusLabel() const { return m_status; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void selectNeighbourTab(int step);
    void showActivity();
    void summaryChanged();
    void retranslate();

    QHBoxLayout* m_layout;
    QTabBar* m_tabs;
    UniverseChannelSheet* m_sheet;
    TimelineView* m_view;
    NetworkOutput* m_output;
    NetworkOutputControls* m_outputControls;
    ChannelSummaryLoader* m_summary;
    ChangeNavigator* m_navigator;
    QLabel* m_status;
    TraceSet* m_traces;
    TraceBand* m_band;
    RecordingStore* m_store = nullptr;
    QWidget* m_menuBar = nullptr;
    std::unique_ptr<UniverseFrameReader> m_reader;
    RecordingMetadata m_metadata;
};
