#include "mapwatcher.h"

#include <QElapsedTimer>

#include <X11/Xlib.h>
#include <poll.h>

MapWatcher::MapWatcher() : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
    XSync(m_display, False);
}

MapWatcher::~MapWatcher()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void MapWatcher::discardPending()
{
    XSync(m_display, True);
}

bool MapWatcher::waitForMap(const QByteArray& title, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
    for (;;) {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != MapNotify)
                continue;
            char* name = nullptr;
            const bool match = XFetchName(m_display, event.xmap.window, &name) && name && title == name;
            if (name)
                XFree(name);
            if (match)
                return true;
        }
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            return false;
        poll(&fd, 1, int(left));
    }
}
