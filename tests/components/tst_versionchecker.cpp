#include "versionchecker.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using BT = VersionNumber::BuildType;

namespace {

QByteArray feed(const QByteArray& body)
{
    return "<releases>\n" + body + "\n</releases>\n";
}

// Answers every request on 127.0.0.1 with a canned response chosen by path.
class CannedHttpServer : public QTcpServer
{
public:
    QMap<QByteArray, QByteArray> responses; // path -> whole response
    QList<QByteArray> requestedPaths;

    CannedHttpServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
    }

    static QByteArray response(const QByteArray& status, const QByteArray& body, const QByteArray& extra = {})
    {
        return "HTTP/1.1 " + status +
               "\r\nContent-Type: application/xml\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n" + extra + "\r\n" + body;
    }

    QUrl url(const QByteArray& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(QString::fromLatin1(path)));
    }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& request = m_pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
        m_pending.remove(socket);
        requestedPaths.append(path);
        socket->write(responses.value(path, response("404 Not Found", {})));
        socket->disconnectFromHost();
    }

    QHash<QTcpSocket*, QByteArray> m_pending;
};

} // namespace

class TestVersionChecker : public QObject
{
    Q_OBJECT
private slots:
    void messages_data();
    void messages();
    void releases();
    void fetch_data();
    void fetch();
    void configuredUrl();
};

void TestVersionChecker::messages_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("loads");

    const QString release = QStringLiteral("1.0.2");
    QTest::newRow("build types include release")
        << release << feed("<message version=\"RC|RELEASE\">m</message>") << QStringList{"m"} << true;
    QTest::newRow("beta only, running release")
        << release << feed("<message version=\"BETA\">m</message>") << QStringList{} << true;
    QTest::newRow("beta only, running beta")
        << "1.0.2 BETA1" << feed("<message version=\"BETA\">m</message>") << QStringList{"m"} << true;
    QTest::newRow("lower-case type list is a version text")
        << release << feed("<message version=\"release\">m</message>") << QStringList{} << true;
    QTest::newRow("exact version") << release << feed("<message version=\"1.0.2\">m</message>")
                                   << QStringList{"m"} << true;
    QTest::newRow("other version") << release << feed("<message version=\"1.0.3\">m</message>")
                                   << QStringList{} << true;
    QTest::newRow("version with a bound")
        << release << feed("<message version=\"1.0.2\" to=\"2.0\">m</message>") << QStringList{} << true;
    QTest::newRow("from and to inclusive")
        << release << feed("<message from=\"1.0.0\" to=\"1.0.2\">m</message>") << QStringList{"m"} << true;
    QTest::newRow("before is exclusive")
        << release << feed("<message before=\"1.0.2\">m</message>") << QStringList{} << true;
    QTest::newRow("after is exclusive")
        << release << feed("<message after=\"1.0.2\">m</message>") << QStringList{} << true;
    QTest::newRow("after an older version")
        << release << feed("<message after=\"1.0.1\" before=\"1.1\">m</message>") << QStringList{"m"} << true;
    QTest::newRow("rc is before its release")
        << "1.0.2 RC1" << feed("<message before=\"1.0.2\">m</message>") << QStringList{"m"} << true;
    QTest::newRow("from and after never")
        << release << feed("<message from=\"1.0.0\" after=\"0.1\">m</message>") << QStringList{} << true;
    QTest::newRow("to and before never")
        << release << feed("<message to=\"2.0\" before=\"3.0\">m</message>") << QStringList{} << true;
    QTest::newRow("no attributes") << release << feed("<message>m</message>") << QStringList{"m"} << true;
    QTest::newRow("feed order kept")
        << release << feed("<message>a</message><message version=\"BETA\">x</message><message>b</message>")
        << QStringList{"a", "b"} << true;
    QTest::newRow("escaped markup kept as text")
        << release << feed("<message>&lt;b&gt;new&lt;/b&gt; <![CDATA[<i>x</i>]]></message>")
        << QStringList{"<b>new</b> <i>x</i>"} << true;
    QTest::newRow("release message only for that release")
        << release
        << feed("<release version=\"1.0.1\"><message>old</message></release>"
                "<release version=\"1.0.2\"><notes>n</notes><message>mine</message></release>"
                "<release version=\"1.0.2 RC1\"><message>rc</message></release>")
        << QStringList{"mine"} << true;
    QTest::newRow("release without version skipped whole")
        << release << feed("<release><message>m</message><odd><deep/></odd></release>") << QStringList{}
        << true;
    QTest::newRow("unknown text element skipped")
        << release << feed("<motd>hi</motd><message>m</message>") << QStringList{"m"} << true;
    QTest::newRow("unknown element with children ends the load")
        << release << feed("<message>a</message><box><item/></box><message>b</message>") << QStringList{"a"}
        << false;
    QTest::newRow("root other than releases")
        << release << QByteArray("<feed><message>m</message></feed>") << QStringList{} << false;
    QTest::newRow("broken document keeps what was read")
        << release << QByteArray("<releases><message>a</message><message>b</mess") << QStringList{"a"}
        << false;
    QTest::newRow("empty document") << release << QByteArray() << QStringList{} << false;
}

void TestVersionChecker::messages()
{
    QFETCH(QString, running);
    QFETCH(QByteArray, document);
    QFETCH(QStringList, expected);
    QFETCH(bool, loads);

    VersionChecker checker(VersionNumber::parse(running), QUrl());
    QString error;
    QCOMPARE(checker.load(document, &error), loads);
    QCOMPARE(checker.messages(), expected);
    if (loads)
        QVERIFY(error.isEmpty());
    else
        QVERIFY2(error.startsWith(QLatin1String("Error near line ")), qPrintable(error));
    if (QByteArray(QTest::currentDataTag()) == "root other than releases")
        QVERIFY2(error.endsWith(QLatin1String("Expecting element named \"releases\" got feed")),
                 qPrintable(error));

    // A second load starts afresh.
    QVERIFY(checker.load(feed("")));
    QVERIFY(checker.messages().isEmpty());
}

void TestVersionChecker::releases()
{
    const QByteArray document = "<?xml version=\"1.0\"?>\n<?StreamVersion 3?>" + feed(R"(
        <release version="1.0.1"><platform os="linux"><downloadfile>https://h/old</downloadfile></platform></release>
        <release version="1.0.3">
            <platform os="win32"><downloadpage> https://h/w </downloadpage></platform>
            <platform os="linux">
                <downloadpage>
                    https://h/page
                </downloadpage>
                <downloadfile>javascript:alert(1)</downloadfile>
            </platform>
            <platform os="beos"><downloadpage>https://h/b</downloadpage><x><y/></x></platform>
            <notes>
                Fixes.
            </notes>
        </release>
        <release version="1.0.5"><platform os="macosx"><downloadfile>https://h/m</downloadfile></platform></release>
        <release version="1.0.6"><notes>no downloads</notes></release>
        <release version="1.1.0"><platform os="linux"/></release>
        <release version="1.0.9 RC1"><platform os="linux"/></release>
        <release version="2.0.0 BETA2"><platform os="linux"/></release>
        <release version="1.5.0 DEBUG1"><platform os="linux"/></release>
        <release version="bogus"><platform os="linux"/></release>
    )");

    VersionChecker checker(VersionNumber(1, 0, 2), QUrl());
    checker.setUpdatePlatform(VersionChecker::Linux);
    QString error;
    QVERIFY2(checker.load(document, &error), qPrintable(error));
    QCOMPARE(checker.streamVersion(), 3);
    QCOMPARE(checker.releases().size(), 8);

    // 1.0.5 offers only macosx and 1.0.6 nothing, so neither is an update here.
    QCOMPARE(checker.latestPatchRelease().toString(), QStringLiteral("1.0.3"));
    QCOMPARE(checker.latestOtherRelease().toString(), QStringLiteral("1.1.0"));
    QCOMPARE(checker.latestPreRelease().toString(), QStringLiteral("2.0.0.BETA2"));

    const ReleaseInfo info = checker.releases().value(VersionNumber(1, 0, 3));
    QCOMPARE(info.notes, QStringLiteral("Fixes."));
    QCOMPARE(info.platforms.keys(), (QList<int>{VersionChecker::Win32, VersionChecker::Linux}));
    QCOMPARE(info.platforms.value(VersionChecker::Win32).downloadPage, QUrl("https://h/w"));
    QCOMPARE(info.platforms.value(VersionChecker::Linux).downloadPage, QUrl("https://h/page"));
    // Only web addresses are kept as download links.
    QVERIFY(info.platforms.value(VersionChecker::Linux).downloadFile.isEmpty());

    // Counted per platform: for a win32 build the macosx-only 1.0.5 still does not count.
    VersionChecker win(VersionNumber(1, 0, 2), QUrl());
    win.setUpdatePlatform(VersionChecker::Win32);
    QVERIFY(win.load(document));
    QCOMPARE(win.latestPatchRelease().toString(), QStringLiteral("1.0.3"));
    QVERIFY(win.latestOtherRelease().isNull());
    QVERIFY(win.latestPreRelease().isNull());

    // Nothing newer than the newest release.
    VersionChecker newest(VersionNumber(2, 0, 0), QUrl());
    newest.setUpdatePlatform(VersionChecker::Linux);
    QVERIFY(newest.load(document));
    QVERIFY(newest.latestPatchRelease().isNull());
    QVERIFY(newest.latestOtherRelease().isNull());
    QVERIFY(newest.latestPreRelease().isNull());
}

void TestVersionChecker::fetch_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("good feed") << QByteArray("/quorvel_app_notifications.xml") << QStringList{"hello"};
    QTest::newRow("followed redirect") << QByteArray("/moved") << QStringList{"hello"};
    QTest::newRow("server error") << QByteArray("/broken") << QStringList{};
    QTest::newRow("not found") << QByteArray("/missing") << QStringList{};
    QTest::newRow("oversized body") << QByteArray("/huge") << QStringList{};
    QTest::newRow("unreachable port") << QByteArray() << QStringList{};
    QTest::newRow("fetch switched off") << QByteArray("off") << QStringList{};
}

void TestVersionChecker::fetch()
{
    QFETCH(QByteArray, path);
    QFETCH(QStringList, expected);

    const QByteArray good = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
                            feed("<message version=\"RC|RELEASE\">hello</message>");
    CannedHttpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    server.responses.insert("/quorvel_app_notifications.xml", CannedHttpServer::response("200 OK", good));
    server.responses.insert("/moved", CannedHttpServer::response(
                                          "302 Found", {}, "Location: /quorvel_app_notifications.xml\r\n"));
    server.responses.insert("/broken", CannedHttpServer::response("500 Internal Server Error", good));
    // Well-formed and full of messages, but beyond the size cap.
    QByteArray huge = "<message>big</message>";
    huge = feed(huge.repeated(int(VersionChecker::kMaxFeedBytes / huge.size()) + 1));
    server.responses.insert("/huge", CannedHttpServer::response("200 OK", huge));

    QUrl url;
    if (path.isEmpty()) {
        // A loopback port that nobody listens on.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url = QUrl(
            QStringLiteral("http://127.0.0.1:%1/quorvel_app_notifications.xml").arg(closed.serverPort()));
        closed.close();
    } else if (path != "off") {
        url = server.url(path);
    }

    const QNetworkProxy noProxy(QNetworkProxy::NoProxy);
    VersionChecker checker(VersionNumber(1, 0, 2), url, &noProxy);
    QSignalSpy available(&checker, &VersionChecker::releaseDataAvailable);
    QVERIFY(available.wait(30000));
    QCOMPARE(checker.messages(), expected);
    QTest::qWait(50);
    QCOMPARE(available.count(), 1);
    if (path == "/moved")
        QCOMPARE(server.requestedPaths, (QList<QByteArray>{"/moved", "/quorvel_app_notifications.xml"}));
}

void TestVersionChecker::configuredUrl()
{
    QVERIFY(VersionChecker::kDefaultFeedUrl.startsWith(QLatin1String("https://")));
    QVERIFY(VersionChecker::kDefaultFeedUrl.endsWith(QLatin1String("/quorvel_app_notifications.xml")));
    QCOMPARE(QUrl(VersionChecker::kDefaultFeedUrl).path(), QStringLiteral("/quorvel_app_notifications.xml"));
}

QTEST_GUILESS_MAIN(TestVersionChecker)
#include "tst_versionchecker.moc"
