// The mail client against a local HTTP server: the multipart body, the answer to the
// server's challenge, the attachment limit and both result signals.

#include "localhttpserver.h"
#include "mailgun.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

Q_DECLARE_METATYPE(std::string)

namespace {

struct Outcome
{
    bool ok = false;
    int code = -1;
    std::string message;
};

// Sends and waits for both signals.
Outcome sendAndWait(Mailgun& mailer, const QString& text, const QStringList& attachments,
                    const QStringList& cc = {}, const QStringList& tags = {},
                    const QVector<Mailgun::Header>& headers = {})
{
    Outcome outcome;
    bool done = false;
    // An event loop of our own: the server runs on this thread, and QTest's waits
    // sleep between rounds.
    QEventLoop loop;
    QObject::connect(&mailer, QOverload<bool>::of(&Mailgun::mailStatus), &mailer,
                     [&](bool ok) { outcome.ok = ok; });
    QObject::connect(&mailer, QOverload<int, const std::string&>::of(&Mailgun::mailStatus), &mailer,
                     [&](int code, const std::string& message) {
                         outcome.code = code;
                         outcome.message = message;
                         done = true;
                         loop.quit();
                     });
    mailer.send(QStringLiteral("user@example.org"), QStringLiteral("crash@example.org"),
                QStringLiteral("Subject"), text, cc, attachments, tags, headers);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (!done)
        loop.exec();
    if (!done)
        qWarning("no answer");
    return outcome;
}

QString fileOfSize(const QTemporaryDir& folder, const QString& name, qint64 size)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        qWarning("cannot make %s", qPrintable(path));
    return path;
}

} // namespace

class TestMailgun : public QObject
{
    Q_OBJECT
private slots:
    void requestPartsInOrder();
    void challengeAnsweredWithApiKey();
    void attachmentLimit_data();
    void attachmentLimit();
    void resultSignals_data();
    void resultSignals();
    void refusedConnectionFails();
    void onlyHttpsOrLoopback_data();
    void onlyHttpsOrLoopback();
};

void TestMailgun::requestPartsInOrder()
{
    LocalHttpServer server;
    QTemporaryDir folder;
    const QString attachment = folder.filePath(QStringLiteral("report.cdp"));
    QFile file(attachment);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("package bytes");
    file.close();

    Mailgun mailer(QUrl(server.baseUrl() + QStringLiteral("/")), QStringLiteral("mg.example.org"),
                   QStringLiteral("key-0123"));
    // A character outside Latin-1 is replaced, as the Latin-1 encoding does.
    const Outcome outcome = sendAndWait(
        mailer, QStringLiteral("caf\u00e9 \u20ac"), {attachment, folder.filePath(QStringLiteral("missing"))},
        {QStringLiteral("a@example.org"), QString()}, {QStringLiteral("crash")},
        {{QStringLiteral("X-One"), QStringLiteral("1")}, {QString(), QStringLiteral("dropped")}});
    QVERIFY(outcome.ok);
    QCOMPARE(server.requests.size(), 1);
    const LocalHttpServer::Request& request = server.requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/v3/mg.example.org/messages"));
    QVERIFY(request.headers.value("content-type").startsWith("multipart/form-data"));
    QVERIFY(!request.headers.contains("authorization")); // only when asked for

    const QList<LocalHttpServer::Part> parts = LocalHttpServer::parts(request);
    const QList<QPair<QByteArray, QByteArray>> expected = {
        {"form-data; name=\"from\"", "user@example.org"},
        {"form-data; name=\"to\"", "crash@example.org"},
        {"form-data; name=\"subject\"", "Subject"},
        {"form-data; name=\"text\"", "caf\xe9 ?"},
        {"form-data; name=\"cc\"", "a@example.org"},
        {"form-data; name=\"attachment\"; filename=\"" + attachment.toUtf8() + "\"", "package bytes"},
        {"form-data; name=\"o:tag\"", "crash"},
        {"form-data; name=\"h:X-One\"", "1"},
    };
    QCOMPARE(parts.size(), expected.size());
    for (int i = 0; i < parts.size(); ++i) {
        QCOMPARE(parts[i].headers.value("content-disposition"), expected[i].first);
        QCOMPARE(parts[i].body, expected[i].second);
        const bool isAttachment = expected[i].first.contains("attachment");
        QCOMPARE(parts[i].headers.value("content-type"),
                 isAttachment ? QByteArray("application/octet-stream") : QByteArray());
        QCOMPARE(parts[i].headers.size(), isAttachment ? 2 : 1);
    }
}

void TestMailgun::challengeAnsweredWithApiKey()
{
    LocalHttpServer server;
    server.challenge = true;
    Mailgun mailer(QUrl(server.baseUrl()), QStringLiteral("mg.example.org"), QStringLiteral("key-0123"));
    const Outcome outcome = sendAndWait(mailer, QStringLiteral("text"), {});
    QVERIFY(outcome.ok);
    QCOMPARE(server.requests.size(), 2);
    QCOMPARE(server.requests.last().headers.value("authorization"),
             "Basic " + QByteArray("api:key-0123").toBase64());
    // The repeated request carries the whole body again.
    QCOMPARE(LocalHttpServer::parts(server.requests.last()).size(), 4);
}

void TestMailgun::attachmentLimit_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<QList<qint64>>("sent");
    constexpr qint64 limit = 25165824;
    QTest::newRow("two of 20,000,000: only the first")
        << QList<qint64>{20000000, 20000000} << QList<qint64>{20000000};
    QTest::newRow("exactly the limit is left out") << QList<qint64>{limit} << QList<qint64>{};
    QTest::newRow("one byte less is sent") << QList<qint64>{limit - 1} << QList<qint64>{limit - 1};
    QTest::newRow("a small one after a skipped one") << QList<qint64>{limit, 10} << QList<qint64>{10};
}

void TestMailgun::attachmentLimit()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(QList<qint64>, sent);
    QTemporaryDir folder;
    QStringList paths;
    for (int i = 0; i < sizes.size(); ++i)
        paths << fileOfSize(folder, QStringLiteral("file%1").arg(i), sizes[i]);
    LocalHttpServer server;
    Mailgun mailer(QUrl(server.baseUrl()), QStringLiteral("d"), QStringLiteral("k"));
    QVERIFY(sendAndWait(mailer, QString(), paths).ok);
    QList<qint64> received;
    for (const LocalHttpServer::Part& part : LocalHttpServer::parts(server.requests.value(0)))
        if (part.headers.value("content-disposition").contains("name=\"attachment\""))
            received << part.body.size();
    QCOMPARE(received, sent);
}

void TestMailgun::resultSignals_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("success with JSON message")
        << 200 << QByteArray("application/json") << QByteArray(R"({"message":"Queued. Thank you."})") << true
        << int(QNetworkReply::NoError) << QStringLiteral("Queued. Thank you.");
    QTest::newRow("error with JSON message")
        << 400 << QByteArray("application/json; charset=utf-8")
        << QByteArray(R"({"message":"'from' parameter is not a valid address"})") << false
        << int(QNetworkReply::ProtocolInvalidOperationError)
        << QStringLiteral("'from' parameter is not a valid address");
    QTest::newRow("error without JSON: the reply's error text")
        << 404 << QByteArray("text/plain") << QByteArray("not here") << false
        << int(QNetworkReply::ContentNotFoundError) << QString();
    QTest::newRow("JSON without a message string")
        << 500 << QByteArray("application/json") << QByteArray(R"({"message":42})") << false
        << int(QNetworkReply::InternalServerError) << QString();
}

void TestMailgun::resultSignals()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(int, code);
    QFETCH(QString, message);
    LocalHttpServer server;
    server.status = status;
    server.contentType = contentType;
    server.responseBody = body;
    Mailgun mailer(QUrl(server.baseUrl()), QStringLiteral("d"), QStringLiteral("k"));
    const Outcome outcome = sendAndWait(mailer, QString(), {});
    QCOMPARE(outcome.ok, ok);
    QCOMPARE(outcome.code, code);
    if (message.isEmpty())
        QVERIFY(!outcome.message.empty()); // the reply's own error text
    else
        QCOMPARE(QString::fromStdString(outcome.message), message);
}

void TestMailgun::refusedConnectionFails()
{
    quint16 port = 0;
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    Mailgun mailer(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), QStringLiteral("d"),
                   QStringLiteral("k"));
    const Outcome outcome = sendAndWait(mailer, QString(), {});
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.code, int(QNetworkReply::ConnectionRefusedError));
}

void TestMailgun::onlyHttpsOrLoopback_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << QStringLiteral("https://mail.example.net") << true;
    QTest::newRow("http elsewhere") << QStringLiteral("http://mail.example.net") << false;
    QTest::newRow("http to 127.0.0.1") << QStringLiteral("http://127.0.0.1:8080") << true;
    QTest::newRow("http to ::1") << QStringLiteral("http://[::1]:8080") << true;
    QTest::newRow("http to localhost by name") << QStringLiteral("http://localhost:8080") << false;
    QTest::newRow("ftp") << QStringLiteral("ftp://mail.example.net") << false;
    QTest::newRow("no host") << QStringLiteral("https://") << false;
}

void TestMailgun::onlyHttpsOrLoopback()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(Mailgun::isAllowedApiUrl(QUrl(url)), allowed);
    if (allowed)
        return;
    // Refused before anything goes out, through the same signals.
    Mailgun mailer(QUrl(url), QStringLiteral("d"), QStringLiteral("k"));
    const Outcome outcome = sendAndWait(mailer, QString(), {});
    QVERIFY(!outcome.ok);
    QVERIFY(outcome.code != 0);
}

QTEST_GUILESS_MAIN(TestMailgun)
#include "tst_mailgun.moc"
