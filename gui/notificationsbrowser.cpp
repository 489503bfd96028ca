#include "notificationsbrowser.h"

#include <QDesktopServices>
#include <QEvent>

NotificationsBrowser::NotificationsBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &NotificationsBrowser::openLink);
    followLinkColour();
}

void NotificationsBrowser::setMessages(const QStringList& messages)
{
    m_messages = messages;
    m_shown = true;
    setHtml(QStringLiteral("<div class=\"message\">") +
            messages.join(QStringLiteral("</div><div class=\"message\">")) + QStringLiteral("</div>"));
}

void NotificationsBrowser::changeEvent(QEvent* event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        followLinkColour();
}

// Links look like the page's other clickable texts in both themes. The markup takes its
// link colour when it is parsed, so the messages are set again after a theme change.
void NotificationsBrowser::followLinkColour()
{
    const QString sheet =
        QStringLiteral("a { color: %1; }").arg(palette().color(QPalette::ButtonText).name());
    if (document()->defaultStyleSheet() == sheet)
        return;
    document()->setDefaultStyleSheet(sheet);
    if (m_shown)
        setMessages(m_messages);
}

QVariant NotificationsBrowser::loadResource(int, const QUrl&)
{
    return QVariant();
}

bool NotificationsBrowser::isOpenableLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void NotificationsBrowser::openLink(const QUrl& url)
{
    if (isOpenableLink(url))
        QDesktopServices::openUrl(url);
}
