#include "versionchecker.h"

#include "logging.h"
#include "versionedsettings.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QXmlStreamReader>

const QString VersionChecker::kFeedUrlKey = QStringLiteral("Notifications/FeedUrl");
const QString VersionChecker::kDefaultFeedUrl =
    QStringLiteral("https://www.tavrin.com/quorvel_app_notifications.xml");

namespace {

// A stalled server must not keep the request open for the whole session.
constexpr int kTransferTimeoutMs = 30000;

bool isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

} // namespace

QUrl VersionChecker::configuredFeedUrl(VersionedSettings& settings)
{
    const QString text = settings.value(kFeedUrlKey, kDefaultFeedUrl).toString().trimmed();
    return text.isEmpty() ? QUrl() : QUrl(text, QUrl::StrictMode);
}

QUrl VersionChecker::configuredFeedUrl()
{
    return configuredFeedUrl(VersionedSettings::instance());
}

VersionChecker::Platform VersionChecker::runningPlatform()
{
#if defined(Q_OS_WIN)
    return Win32;
#elif defined(Q_OS_MACOS)
    return MacOsX;
#else
    return Linux;
#endif
}

int VersionChecker::platformFromText(const QString& os)
{
    if (os == QLatin1String("win32"))
        return Win32;
    if (os == QLatin1String("macosx"))
        return MacOsX;
    if (os == QLatin1String("linux"))
        return Linux;
    return 0;
}

VersionChecker::VersionChecker(const VersionNumber& runningVersion, const QUrl& feedUrl,
                               const QNetworkProxy* proxy, QObject* parent)
    : QObject(parent), m_running(runningVersion)
{
    const QString word = QStringLiteral("(%1|%2|%3|RELEASE)")
                             .arg(VersionNumber::buildTypeText(VersionNumber::Debug),
                                  VersionNumber::buildTypeText(VersionNumber::Beta),
                                  VersionNumber::buildTypeText(VersionNumber::ReleaseCandidate));
    m_buildTypeListPattern.setPattern(QStringLiteral("^(%1\\|)*%1$").arg(word));

    if (!isWebUrl(feedUrl)) {
        if (!feedUrl.isEmpty())
            qCWarning(lcVersion) << "Not fetching the notifications feed from" << feedUrl.toString();
        // Listeners wait for this signal whatever happens.
        QMetaObject::invokeMethod(
            this, [this] { emit releaseDataAvailable(); }, Qt::QueuedConnection);
        return;
    }

    m_network = new QNetworkAccessManager(this);
    if (proxy)
        m_network->setProxy(*proxy);
    connect(m_network, &QNetworkAccessManager::finished, this, &VersionChecker::onFinished);

    QNetworkRequest request(feedUrl);
    // Redirects are followed unless they lead from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (reply->isRunning() && (received > kMaxFeedBytes || total > kMaxFeedBytes)) {
            qCWarning(lcVersion) << "Notifications feed larger than" << kMaxFeedBytes << "bytes; not read";
            reply->abort();
        }
    });
}

VersionChecker::~VersionChecker() = default;

void VersionChecker::onFinished(QNetworkReply* reply)
{
    if (reply->error() == QNetworkReply::NoError) {
        const QByteArray body = reply->read(kMaxFeedBytes + 1);
        if (body.size() > kMaxFeedBytes) {
            qCWarning(lcVersion) << "Notifications feed larger than" << kMaxFeedBytes << "bytes; not read";
        } else {
            QString error;
            if (!load(body, &error))
                qCWarning(lcVersion) << "Notifications feed:" << error;
        }
    } else {
        qCInfo(lcVersion) << "Notifications feed not fetched:" << reply->errorString();
    }
    reply->deleteLater();
    emit releaseDataAvailable();
}

bool VersionChecker::load(const QByteArray& document, QString* errorText)
{
    QByteArray copy = document;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return load(&buffer, errorText);
}

bool VersionChecker::load(QIODevice* device, QString* errorText)
{
    m_releases.clear();
    m_messages.clear();
    m_latestPatchRelease = m_latestOtherRelease = m_latestPreRelease = VersionNumber();

    QXmlStreamReader xml(device);
    while (!xml.atEnd() && !xml.isStartElement()) {
        xml.readNext();
        if (xml.isProcessingInstruction() &&
            xml.processingInstructionTarget() == QLatin1String("StreamVersion"))
            m_streamVersion = xml.processingInstructionData().trimmed().toInt();
    }
    if (xml.isStartElement()) {
        if (xml.name() != QLatin1String("releases")) {
            xml.raiseError(QStringLiteral("Expecting element named \"releases\" got ") % xml.name());
        } else {
            readChildren(xml, [this](QXmlStreamReader& x) {
                if (x.name() == QLatin1String("message"))
                    readRootMessage(x);
                else if (x.name() == QLatin1String("release"))
                    readRelease(x);
                else
                    return false;
                return true;
            });
        }
    }
    if (xml.hasError()) {
        if (errorText)
            *errorText = tr("Error near line %1: ").arg(xml.lineNumber()) % xml.errorString();
        return false;
    }
    return true;
}

void VersionChecker::readChildren(QXmlStreamReader& xml,
                                  const std::function<bool(QXmlStreamReader&)>& handler)
{
    while (xml.readNextStartElement()) {
        // An unknown element is skipped when it holds only text; child elements
        // make the reader fail, which ends the load.
        if (!handler(xml))
            xml.readElementText();
    }
}

bool VersionChecker::messageMeantForRunningVersion(const QXmlStreamReader& xml) const
{
    const QXmlStreamAttributes attributes = xml.attributes();
    const QString version = attributes.value(QLatin1String("version")).toString();
    if (m_buildTypeListPattern.match(version).hasMatch())
        return VersionNumber::parseBuildTypes(version).test(m_running.buildType());

    const bool hasFrom = attributes.hasAttribute(QLatin1String("from"));
    const bool hasTo = attributes.hasAttribute(QLatin1String("to"));
    const bool hasAfter = attributes.hasAttribute(QLatin1String("after"));
    const bool hasBefore = attributes.hasAttribute(QLatin1String("before"));
    auto bound = [&](const char* name) {
        return VersionNumber::parse(attributes.value(QLatin1String(name)).toString());
    };

    if (attributes.hasAttribute(QLatin1String("version")))
        return !hasFrom && !hasTo && !hasAfter && !hasBefore && m_running == VersionNumber::parse(version);
    if ((hasFrom && hasAfter) || (hasTo && hasBefore))
        return false;
    const bool lower = hasFrom ? m_running >= bound("from") : hasAfter ? m_running > bound("after") : true;
    const bool upper = hasTo ? m_running <= bound("to") : hasBefore ? m_running < bound("before") : true;
    return lower && upper;
}

void VersionChecker::readRootMessage(QXmlStreamReader& xml)
{
    const bool wanted = messageMeantForRunningVersion(xml);
    const QString text = xml.readElementText();
    if (wanted && !xml.hasError())
        m_messages.append(text);
}

void VersionChecker::readRelease(QXmlStreamReader& xml)
{
    const VersionNumber version =
        VersionNumber::parse(xml.attributes().value(QLatin1String("version")).toString());
    if (version.isNull()) {
        xml.skipCurrentElement();
        return;
    }
    ReleaseInfo info = m_releases.value(version);
    readChildren(xml, [&](QXmlStreamReader& x) {
        if (x.name() == QLatin1String("platform")) {
            readPlatform(x, info);
        } else if (x.name() == QLatin1String("notes")) {
            info.notes = x.readElementText().trimmed();
        } else if (x.name() == QLatin1String("message")) {
            const QString text = x.readElementText();
            if (version == m_running && !x.hasError())
                m_messages.append(text);
        } else {
            return false;
        }
        return true;
    });
    m_releases.insert(version, info);

    if (!(version > m_running) || !info.platforms.contains(m_updatePlatform))
        return;
    if (!version.isRelease()) {
        if (version > m_latestPreRelease)
            m_latestPreRelease = version;
    } else if (version.majorVersion() == m_running.majorVersion() &&
               version.minorVersion() == m_running.minorVersion()) {
        if (version > m_latestPatchRelease)
            m_latestPatchRelease = version;
    } else if (version > m_latestOtherRelease) {
        m_latestOtherRelease = version;
    }
}

void VersionChecker::readPlatform(QXmlStreamReader& xml, ReleaseInfo& release)
{
    const int platform = platformFromText(xml.attributes().value(QLatin1String("os")).toString());
    if (platform == 0) {
        xml.skipCurrentElement();
        return;
    }
    PlatformDownload& download = release.platforms[platform];
    readChildren(xml, [&](QXmlStreamReader& x) {
        if (x.name() == QLatin1String("downloadpage"))
            download.downloadPage = downloadUrl(x.readElementText());
        else if (x.name() == QLatin1String("downloadfile"))
            download.downloadFile = downloadUrl(x.readElementText());
        else
            return false;
        return true;
    });
}

QUrl VersionChecker::downloadUrl(const QString& text)
{
    // A link the user may open: only web addresses, never local files or other schemes.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!text.trimmed().isEmpty() && !isWebUrl(url)) {
        qCWarning(lcVersion) << "Ignoring download address" << text.trimmed();
        return {};
    }
    return url;
}
