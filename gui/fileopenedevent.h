#pragma once

#include <QEvent>
#include <QString>

// Asks the application to open a recording: one named on the command line, or one that a
// later start of the program handed over. Posted on the GUI thread with normal priority,
// so that it follows the start-up event.
class FileOpenedEvent : public QEvent
{
public:
    enum class Origin
    {
        CommandLine,
        // The open must not throw away what this instance holds: asked first.
        OtherInstance,
    };

    explicit FileOpenedEvent(const QString& filePath, Origin from = Origin::CommandLine)
        : QEvent(eventType()), path(filePath), origin(from)
    {
    }
    static QEvent::Type eventType();
    const QString path;
    const Origin origin;
};
