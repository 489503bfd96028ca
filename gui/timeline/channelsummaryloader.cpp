#include "channelsummaryloader.h"

#include "channelsummary.h"
#include "recordingstore.h"

ChannelSummaryLoader::ChannelSummaryLoader(QObject* parent) : QObject(parent) {}

ChannelSummaryLoader::~ChannelSummaryLoader()
{
    stop();
}

void ChannelSummaryLoader::stop()
{
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
    m_cancel = false;
    ++m_generation;
}

void ChannelSummaryLoader::load(const RecordingStore* store)
{
    stop();
    const bool hadSummary = m_summary != nullptr;
    m_summary.reset();
    // A take that failed to write was cut on disk after the summary saw its records.
    if (store && store->summary() && !store->failure()) {
        m_summary = store->summary();
        emit summaryChanged();
        return;
    }
    if (hadSummary)
        emit summaryChanged();
    if (!store || !store->isOpen())
        return;
    const quint64 generation = m_generation;
    m_worker = std::thread([this, store, generation] {
        auto summary = std::make_shared<const ChannelSummary>(ChannelSummary::fromStore(*store, &m_cancel));
        if (m_cancel)
            return;
        // Delivered on the GUI thread; dropped with the loader or when a newer load began.
        QMetaObject::invokeMethod(
            this,
            [this, summary, generation] {
                if (generation != m_generation)
                    return;
                m_summary = summary;
                emit summaryChanged();
            },
            Qt::QueuedConnection);
    });
}
