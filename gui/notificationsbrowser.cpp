#include "notificationsbrowser.h"

#include <QDesktopServices>

NotificationsBrowser::NotificationsBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &NotificationsBrowser::openLink);
}

void NotificationsBrowser::setMessages(const QStringList& messages)
{
    setHtml(QStringLiteral("<div class=\"message\">") +
            messages.join(QStringLiteral("</div><div class=\"message\">")) + QStringLiteral("</div>"));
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
