#pragma once

#include <QByteArray>

struct _XDisplay;

// Watches the X server for top-level windows being mapped (shown), without a window
// manager in between. Kept apart from Qt code because the X headers define macros (None,
// Bool, Status) that clash with Qt and our own names.
class MapWatcher
{
public:
    MapWatcher();
    ~MapWatcher();
    MapWatcher(const MapWatcher&) = delete;
    MapWatcher& operator=(const MapWatcher&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // Drops the events seen so far, so that the next wait sees only later maps.
    void discardPending();
    // Waits until a top-level window whose title is `title` is mapped; false after the
    // timeout.
    bool waitForMap(const QByteArray& title, int timeoutMs);

private:
    _XDisplay* m_display = nullptr;
};
