#pragma once

#include "versionnumber.h"

#include <QMap>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <functional>

class QIODevice;
class QNetworkAccessManager;
class QNetworkProxy;
class QNetworkReply;
class QXmlStreamReader;
class VersionedSettings;

struct PlatformDownload
{
    QUrl downloadPage;
    QUrl downloadFile;
};

struct ReleaseInfo
{
    QMap<int, PlatformDownload> platforms; // by VersionChecker::Platform
    QString notes;
};

// Fetches the notifications feed once and collects the messages meant for the
// running version and the releases newer than it. Everything from the feed is
// plain data: message texts are only ever displayed, download addresses are kept
// only when they are http or https. GUI thread; the request runs in its event loop.
class VersionChecker : public QObject
{
    Q_OBJECT
public:
    enum Platform
    {
        Win32 = 1,
        MacOsX = 2,
        Linux = 3,
    };

    // Settings key of the feed address; an empty value switches the fetch off.
    static const QString kFeedUrlKey;
    static const QString kDefaultFeedUrl;
    // A larger reply is not parsed (and its download is cut short).
    static constexpr qint64 kMaxFeedBytes = 1024 * 1024;

    // The configured feed address (the default when the key is absent).
    static QUrl configuredFeedUrl(VersionedSettings& settings);
    static QUrl configuredFeedUrl();
    // The platform whose downloads count as an available update for this build.
    static Platform runningPlatform();
    static int platformFromText(const QString& os); // 0 when unknown

    // Sends the GET at once unless feedUrl is empty or not http(s); in every case
    // releaseDataAvailable follows from the event loop.
    VersionChecker(const VersionNumber& runningVersion, const QUrl& feedUrl,
                   const QNetworkProxy* proxy = nullptr, QObject* parent = nullptr);
    ~VersionChecker() override;

    // Empties the results and parses a feed document. On failure errorText gets
    // "Error near line N: ..." and what was read before the error is kept.
    bool load(QIODevice* device, QString* errorText = nullptr);
    bool load(const QByteArray& document, QString* errorText = nullptr);

    VersionNumber runningVersion() const { return m_running; }
    VersionNumber latestPatchRelease() const { return m_latestPatchRelease; }
    VersionNumber latestOtherRelease() const { return m_latestOtherRelease; }
    VersionNumber latestPreRelease() const { return m_latestPreRelease; }
    const QMap<VersionNumber, ReleaseInfo>& releases() const { return m_releases; }
    const QStringList& messages() const { return m_messages; }
    int streamVersion() const { return m_streamVersion; }
    // The platform a newer release must offer to count as an update.
    void setUpdatePlatform(Platform platform) { m_updatePlatform = platform; }

signals:
    void releaseDataAvailable();

private:
    void onFinished(QNetworkReply* reply);
    void readChildren(QXmlStreamReader& xml, const std::function<bool(QXmlStreamReader&)>& handler);
    void readRootMessage(QXmlStreamReader& xml);
    void readRelease(QXmlStreamReader& xml);
    void readPlatform(QXmlStreamReader& xml, ReleaseInfo& release);
    bool messageMeantForRunningVersion(const QXmlStreamReader& xml) const;
    static QUrl downloadUrl(const QString& text);

    QRegularExpression m_buildTypeListPattern;
    VersionNumber m_running;
    VersionNumber m_latestPatchRelease;
    VersionNumber m_latestOtherRelease;
    VersionNumber m_latestPreRelease;
    QMap<VersionNumber, ReleaseInfo> m_releases;
    QStringList m_messages;
    int m_streamVersion = 0;
    Platform m_updatePlatform = runningPlatform();
    QNetworkAccessManager* m_network = nullptr;
};
