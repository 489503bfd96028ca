#pragma once

#include "sessionhandler.h"

#include <QObject>

#include <vector>

// Hands the session events posted to the application object to a program's handlers, in
// the order given, as the application's event filter. Made and deleted on the GUI (main)
// thread, after the application object and before its handlers go.
class SessionRouter : public QObject
{
    Q_OBJECT
public:
    explicit SessionRouter(std::vector<SessionHandler*> handlers, QObject* parent = nullptr);
    ~SessionRouter() override;

    const std::vector<SessionHandler*>& handlers() const { return m_handlers; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<SessionHandler*> m_handlers;
};
