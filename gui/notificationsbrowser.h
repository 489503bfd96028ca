#pragma once

#include <QStringList>
#include <QTextBrowser>

// Shows markup from the notifications feed, which comes from outside: the browser follows
// no link itself and loads no resource (image or style sheet) from any address. A clicked
// http or https link opens in the desktop's browser; any other scheme is ignored.
// GUI thread only.
class NotificationsBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit NotificationsBrowser(QWidget* parent = nullptr);

    // Shows the messages as consecutive "message" blocks, in order.
    void setMessages(const QStringList& messages);

    QVariant loadResource(int type, const QUrl& name) override;

    // Whether a clicked link may be handed to the desktop.
    static bool isOpenableLink(const QUrl& url);

protected:
    void changeEvent(QEvent* event) override;

private:
    void openLink(const QUrl& url);
    void followLinkColour();

    QStringList m_messages;
    bool m_shown = false;
};
