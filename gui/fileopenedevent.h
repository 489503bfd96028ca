#pragma once

#include <QEvent>
#include <QString>

// Asks the application to open a recording (from the command line). Posted on the GUI
// thread with normal priority, so that it follows the start-up event.
class FileOpenedEvent : public QEvent
{
public:
    explicit FileOpenedEvent(const QString& filePath) : QEvent(eventType()), path(filePath) {}
    static QEvent::Type eventType();
    const QString path;
};
