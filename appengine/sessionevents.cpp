#include "sessionevents.h"

#include <QCoreApplication>

// Function-local statics: initialised once, thread-safely, by the first caller.
#define QUORVEL_EVENT_TYPE(Class)                                                                            \
    QEvent::Type Class::eventType()                                                                          \
    {                                                                                                        \
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());             \
        return type;                                                                                         \
    }

QUORVEL_EVENT_TYPE(InitiatedRecordingSessionEvent)
QUORVEL_EVENT_TYPE(StartedRecordingEvent)
QUORVEL_EVENT_TYPE(ReceivedUniverseDataEvent)
QUORVEL_EVENT_TYPE(ReceivedTriggerChannelDataEvent)
QUORVEL_EVENT_TYPE(StoppedRecordingEvent)
QUORVEL_EVENT_TYPE(TakeFinishedEvent)
QUORVEL_EVENT_TYPE(FailedToOpenFileEvent)
QUORVEL_EVENT_TYPE(FailedToStartProtocol)
QUORVEL_EVENT_TYPE(ProtocolWarningEvent)
QUORVEL_EVENT_TYPE(CrashRecoveryWriteFailedEvent)

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define QUORVEL_TSAN_ACQUIRE(p) __tsan_acquire(const_cast<void*>(static_cast<const void*>(p)))
#define QUORVEL_TSAN_RELEASE(p) __tsan_release(static_cast<void*>(p))
#else
#define QUORVEL_TSAN_ACQUIRE(p) static_cast<void>(p)
#define QUORVEL_TSAN_RELEASE(p) static_cast<void>(p)
#endif

void receiveSessionEvent(const QEvent* event)
{
    QUORVEL_TSAN_ACQUIRE(event);
}

void postSessionEvent(QEvent* event)
{
    QUORVEL_TSAN_RELEASE(event);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        delete event;
        return;
    }
    QCoreApplication::postEvent(app, event);
}
