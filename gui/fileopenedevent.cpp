#include "fileopenedevent.h"

QEvent::Type FileOpenedEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
