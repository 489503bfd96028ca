#include "sessionevents.h"

#include <QCoreApplication>

// Function-local statics: initialised once, thread-safely, by the first caller.
#define QUORVEL_EVENT_TYPE(Class)                                                                             \
    QEvent::Type Class::eventType()                                                                            \
    {                                                                                                          \
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());              \
        return type;                                                                                           \
    }

QUORVEL_EVENT_TYPE(InitiatedRecordingSessionEvent)
QUORVEL_EVENT_TYPE(StartedRecordingEvent)
QUORVEL_EVENT_TYPE(ReceivedUniverseDataEvent)
QUORVEL_EVENT_TYPE(ReceivedTriggerChannelDataEvent)
QUORVEL_EVENT_TYPE(StoppedRecordingEvent)
QUORVEL_EVENT_TYPE(FailedToOpenFileEvent)
QUORVEL_EVENT_TYPE(FailedToStartProtocol)

void postSessionEvent(QEvent* event)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        delete event;
        return;
    }
    QCoreApplication::postEvent(app, event);
}
