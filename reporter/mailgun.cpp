#include "mailgun.h"

#include <QAuthenticator>
#include <QFile>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {

QHttpPart textPart(const QString& name, const QString& value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(name));
    part.setBody(value.toLatin1());
    return part;
}

} // namespace

Mailgun::Mailgun(const QUrl& apiBase, const QString& domain, const QString& apiKey, QObject* parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_apiKey(apiKey)
{
    m_url = apiBase;
    QString path = m_url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    m_url.setPath(path + QStringLiteral("/v3/%1/messages").arg(domain));
    connect(m_manager, &QNetworkAccessManager::finished, this, &Mailgun::finished);
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this, &Mailgun::authenticate);
}

bool Mailgun::isAllowedApiUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && QHostAddress(url.host()).isLoopback();
}

void Mailgun::send(const QString& from, const QString& to, const QString& subject, const QString& text,
                   const QStringList& ccList, const QStringList& attachmentPaths, const QStringList& tagList,
                   const QVector<Header>& headerList)
{
    if (!isAllowedApiUrl(m_url)) {
        // Reported like any other failure, after the call returned.
        QTimer::singleShot(0, this, [this] {
            emit mailStatus(false);
            emit mailStatus(int(QNetworkReply::ProtocolUnknownError),
                            tr("Mail delivery needs an https address").toStdString());
        });
        return;
    }

    auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    body->append(textPart(QStringLiteral("from"), from));
    body->append(textPart(QStringLiteral("to"), to));
    body->append(textPart(QStringLiteral("subject"), subject));
    body->append(textPart(QStringLiteral("text"), text));
    for (const QString& cc : ccList) {
        if (!cc.isEmpty())
            body->append(textPart(QStringLiteral("cc"), cc));
    }

    qint64 total = 0;
    for (const QString& path : attachmentPaths) {
        auto* file = new QFile(path, body);
        if (!file->open(QIODevice::ReadOnly) || total + file->size() >= attachmentLimit) {
            delete file;
            continue;
        }
        total += file->size();
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"attachment\"; filename=\"%1\"").arg(path));
        part.setBodyDevice(file);
        body->append(part);
    }

    for (const QString& tag : tagList) {
        if (!tag.isEmpty())
            body->append(textPart(QStringLiteral("o:tag"), tag));
    }
    for (const Header& header : headerList) {
        if (!header.first.isEmpty())
            body->append(textPart(QStringLiteral("h:") + header.first, header.second));
    }

    QNetworkReply* reply = m_manager->post(QNetworkRequest(m_url), body);
    // The body and its open files live until the upload is over.
    body->setParent(reply);
}

void Mailgun::authenticate(QNetworkReply* reply, QAuthenticator* authenticator)
{
    // Only the configured service gets the key; a second challenge for the same request
    // means the key was refused, and Qt then fails the request.
    const QUrl target = reply->url();
    if (!isAllowedApiUrl(target) || target.host() != m_url.host() || target.port() != m_url.port())
        return;
    authenticator->setUser(QStringLiteral("api"));
    authenticator->setPassword(m_apiKey);
}

void Mailgun::finished(QNetworkReply* reply)
{
    emit mailStatus(reply->error() == QNetworkReply::NoError);

    QString message;
    bool fromService = false;
    if (reply->isReadable() && reply->header(QNetworkRequest::ContentTypeHeader)
                                   .toString()
                                   .contains(QLatin1String("application/json"))) {
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
        const QJsonValue value = document.object().value(QLatin1String("message"));
        fromService = value.isString();
        message = value.toString();
    }
    if (!fromService)
        message = reply->errorString();
    emit mailStatus(int(reply->error()), message.toStdString());
    reply->deleteLater();
}
