#pragma once

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

class ChannelSummary;
class RecordingStore;

// Builds the channel summary of an open recording on a worker thread and hands it to the
// GUI thread, so that opening a long recording shows the page at once. A store that
// recorded the take itself already holds its summary and is used as it is. GUI thread only;
// the worker only reads the store's stream files.
class ChannelSummaryLoader : public QObject
{
    Q_OBJECT

public:
    explicit ChannelSummaryLoader(QObject* parent = nullptr);
    ~ChannelSummaryLoader() override;

    // Drops the summary and any build under way, then summarises the store, which must stay
    // open until the next load (nullptr: none) or the loader's end. The summary comes with
    // summaryChanged: at once for a store that recorded, later for one opened from files.
    void load(const RecordingStore* store);
    // Null until the summary is built.
    const ChannelSummary* summary() const { return m_summary.get(); }
    std::shared_ptr<const ChannelSummary> sharedSummary() const { return m_summary; }

signals:
    void summaryChanged();

private:
    void stop();

    std::shared_ptr<const ChannelSummary> m_summary;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    quint64 m_generation = 0; // drops a result posted for an earlier store
};
