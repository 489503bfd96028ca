// Mailgun: the mail client that delivers crash reports through the mail-sending web API.
#pragma once

#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include <string>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;

// Client of the mail-sending web API: one multipart form POST per message to
// <base>/v3/<domain>/messages, answered with basic authentication only when the server
// asks for it. Lives on the GUI thread; every call and signal happens there.
class Mailgun : public QObject
{
    Q_OBJECT
public:
    using Header = QPair<QString, QString>;

    // Attachments together must stay below this many bytes; a file that would reach it is
    // left out.
    static constexpr qint64 attachmentLimit = 24 * 1024 * 1024;

    // apiBase is the service's address, e.g. "https://mail.example.net".
    Mailgun(const QUrl& apiBase, const QString& domain, const QString& apiKey, QObject* parent = nullptr);

    // The API key travels only over https, or to a loopback address where no network is
    // crossed.
    static bool isAllowedApiUrl(const QUrl& url);

    QUrl url() const { return m_url; }

    // Returns at once; the outcome arrives through the two mailStatus signals. A URL that
    // is not allowed sends nothing and fails through the signals.
    void send(const QString& from, const QString& to, const QString& subject, const QString& text,
              const QStringList& ccList, const QStringList& attachmentPaths, const QStringList& tagList,
              const QVector<Header>& headerList);

signals:
    // True when the request finished without a network error.
    void mailStatus(bool ok);
    // The QNetworkReply error (0 for none) and the service's JSON "message", else the
    // reply's error text.
    void mailStatus(int statusCode, const std::string& message);

private:
    void finished(QNetworkReply* reply);
    void authenticate(QNetworkReply* reply, QAuthenticator* authenticator);

    QNetworkAccessManager* m_manager;
    QUrl m_url;
    QString m_apiKey;
};
