#pragma once

#include "sessionhandler.h"

#include <QCoreApplication>

// The command-line program's application object. The capture threads post the session
// events here, as they do to the recorder's; event() hands them to the handler. Main
// thread only.
class CliApplication : public QCoreApplication
{
    Q_OBJECT
public:
    CliApplication(int& argc, char** argv);

    // Not owned; null drops the session events.
    void setSessionHandler(SessionHandler* handler) { m_handler = handler; }

    bool event(QEvent* event) override;

    // The organisation and application names, shared with the recorder so that both
    // find the same settings and working folders.
    static void setNames();

private:
    SessionHandler* m_handler = nullptr;
};
