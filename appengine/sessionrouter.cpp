#include "sessionrouter.h"

#include <QCoreApplication>

SessionRouter::SessionRouter(std::vector<SessionHandler*> handlers, QObject* parent)
    : QObject(parent), m_handlers(std::move(handlers))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

SessionRouter::~SessionRouter()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool SessionRouter::eventFilter(QObject* watched, QEvent* event)
{
    // Every event of every object passes here: the cheap test first.
    return watched == QCoreApplication::instance() && dispatchSessionEvent(event, m_handlers);
}
