#pragma once

#include "dmxtypes.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class ChannelSummary;
class QAction;
class RecordingStore;
class UniverseChannelSheet;

// A channel's values over the whole recording as steps: the value from each change on.
struct TraceSeries
{
    std::vector<qint64> times; // ns, ascending; the first is 0 (the value before any record)
    std::vector<quint16> values;
    // The value at t, and the lowest and highest from t up to (not including) end.
    quint16 valueAt(qint64 t) const;
};

// One traced channel, or a coarse and fine pair read as coarse x 256 + fine.
struct Trace
{
    UniverseIndex universe = 0;
    int channel = 0;                           // 0..511
    int fineChannel = -1;                      // 0..511, -1: none
    int colour = 0;                            // 0..kMaxTraces-1, the palette's Trace roles in order
    std::shared_ptr<const TraceSeries> series; // null until read
    bool isPair() const { return fineChannel >= 0; }
    int maximum() const { return isPair() ? 65535 : 255; }
};

// The traces drawn above the ruler: up to kMaxTraces from any universes, each read once
// from the recording on a worker thread (only the records at which its channels changed,
// found through the channel summary), so drawing never reads the store. Ctrl+T toggles a
// trace for each selected channel of the grid's universe, Ctrl+Shift+T traces the two
// selected channels as a 16-bit pair. GUI thread only.
class TraceSet : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxTraces = 8;

    // The sheet is not owned and must outlive the set.
    explicit TraceSet(UniverseChannelSheet* sheet, QObject* parent = nullptr);
    ~TraceSet() override;

    // Drops every trace; the store (open for reading, outliving the next call) and summary
    // are what new traces read. Either null: nothing can be traced.
    void setRecording(const RecordingStore* store, std::shared_ptr<const ChannelSummary> summary,
                      DmxProtocol protocol);

    const std::vector<Trace>& traces() const { return m_traces; }
    DmxProtocol protocol() const { return m_protocol; }
    // "U1 ch 47", "U1 ch 47+48" for a pair.
    QString name(const Trace& trace) const;

    QAction* toggleAction() const { return m_toggle; }
    QAction* pairAction() const { return m_pair; }
    // Traces each selected channel of the sheet's universe, or removes it when traced. False
    // when nothing changed; status() says why.
    bool toggleSelected();
    bool tracePair();
    void remove(int index);
    QString status() const { return m_status; }
    void retranslate();

signals:
    void tracesChanged();
    void statusChanged(const QString& status);

private:
    bool add(UniverseIndex universe, int channel, int fineChannel);
    void read(Trace& trace);
    void stopReading();
    void setStatus(const QString& status);
    int freeColour() const;

    UniverseChannelSheet* m_sheet;
    QAction* m_toggle;
    QAction* m_pair;
    const RecordingStore* m_store = nullptr;
    std::shared_ptr<const ChannelSummary> m_summary;
    DmxProtocol m_protocol = DmxProtocol::None;
    std::vector<Trace> m_traces;
    std::vector<std::thread> m_readers;
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    quint64 m_generation = 0;
    QString m_status;
};
