// The crash report: package names, "report.xml", the package itself, and reading the
// crash monitor's hand-over file.

#include "crashreport.h"
#include "filearchive.h"
#include "handoverfile.h"
#include "sharedclientinfo.h"

#include <QDataStream>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <array>

using Elements = QList<QPair<QString, QString>>;
Q_DECLARE_METATYPE(ClientFacts)
Q_DECLARE_METATYPE(CrashReport::PackageResult)

namespace {

ClientFacts facts(const QString& product, const VersionNumber& version,
                  const QString& build = QStringLiteral("abc123"))
{
    ClientFacts client;
    client.available = true;
    client.applicationName = QStringLiteral("Quorvel");
    client.productName = product;
    client.makerName = QStringLiteral("Tavrin");
    client.version = version;
    client.buildIdentifier = build;
    return client;
}

// Element paths ("CrashReport/Date") with their texts, in document order.
QList<QPair<QString, QString>> readReport(const QByteArray& xml, QString* rootNamespace)
{
    QList<QPair<QString, QString>> elements;
    QStringList path;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (path.isEmpty())
                *rootNamespace = reader.namespaceUri().toString();
            else if (!reader.namespaceUri().isEmpty())
                qWarning("element in a namespace: %s", qPrintable(reader.name().toString()));
            path << reader.name().toString();
            elements.append({path.join(QLatin1Char('/')), QString()});
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            elements.last().second += reader.text().toString();
        } else if (reader.isEndElement()) {
            path.removeLast();
        }
    }
    if (reader.hasError())
        qWarning("invalid XML: %s", qPrintable(reader.errorString()));
    return elements;
}

void writeHandOver(const QString& path, const std::function<void(QDataStream&)>& write)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_5_15);
    write(stream);
}

} // namespace

class TestCrashReport : public QObject
{
    Q_OBJECT
private slots:
    void clientFactsFromBlock();
    void packageName_data();
    void packageName();
    void reportXml_data();
    void reportXml();
    void package_data();
    void package();
    void handOverFile_data();
    void handOverFile();
    void fileInFolder();
};

void TestCrashReport::clientFactsFromBlock()
{
    std::array<std::uint8_t, SharedClientInfo::Size> block{};
    QVERIFY(!ClientFacts::read(nullptr).available);
    // An empty block is one the reporter had to create: nobody published anything.
    QVERIFY(!ClientFacts::read(block.data()).available);
    SharedClientInfo::writeText(block.data(), SharedClientInfo::ApplicationName, QStringLiteral("Quorvel"));
    SharedClientInfo::writeText(block.data(), SharedClientInfo::ProductName,
                                QStringLiteral("Tavrin Quorvel"));
    SharedClientInfo::writeText(block.data(), SharedClientInfo::BuildIdentifier,
                                QStringLiteral("1a2b3c-dirty"));
    SharedClientInfo::writeVersion(block.data(), VersionNumber(1, 0, 2, VersionNumber::ReleaseCandidate, 3));
    const ClientFacts client = ClientFacts::read(block.data());
    QVERIFY(client.available);
    QCOMPARE(client.productName, QStringLiteral("Tavrin Quorvel"));
    QCOMPARE(client.buildIdentifier, QStringLiteral("1a2b3c-dirty"));
    QCOMPARE(client.version, VersionNumber(1, 0, 2, VersionNumber::ReleaseCandidate, 3));
}

void TestCrashReport::packageName_data()
{
    QTest::addColumn<ClientFacts>("client");
    QTest::addColumn<QString>("dumpPath");
    QTest::addColumn<QString>("name");
    QTest::newRow("product with spaces")
        << facts(QStringLiteral("Tavrin Quorvel Pro"), VersionNumber(1, 0, 2))
        << QStringLiteral("/c/0f1e.dmp") << QStringLiteral("tavrin_quorvel_pro_1.0.2_crash_report_0f1e.cdp");
    QTest::newRow("pre-release version dotted")
        << facts(QStringLiteral("Quorvel"), VersionNumber(2, 1, 0, VersionNumber::Beta, 4))
        << QStringLiteral("/c/a.b.dmp") << QStringLiteral("quorvel_2.1.0.BETA4_crash_report_a.b.cdp");
    QTest::newRow("no client info") << ClientFacts() << QStringLiteral("/c/uuid.dmp")
                                    << QStringLiteral("unknown_unknown_crash_report_uuid.cdp");
}

void TestCrashReport::packageName()
{
    QFETCH(ClientFacts, client);
    QFETCH(QString, dumpPath);
    QFETCH(QString, name);
    CrashReport report;
    report.client = client;
    report.dumpPath = dumpPath;
    QCOMPARE(report.packageName(), name);
}

void TestCrashReport::reportXml_data()
{
    QTest::addColumn<ClientFacts>("client");
    QTest::addColumn<QStringList>("outputLog");
    QTest::addColumn<Elements>("expected");
    const QList<QPair<QString, QString>> head = {
        {QStringLiteral("CrashReport"), QString()},
        {QStringLiteral("CrashReport/Date"), QStringLiteral("05/03/2026")},
        {QStringLiteral("CrashReport/Time"), QStringLiteral("07:08:09")},
    };
    const QList<QPair<QString, QString>> applicationInfo = {
        {QStringLiteral("CrashReport/ApplicationInfo"), QString()},
        {QStringLiteral("CrashReport/ApplicationInfo/Application"), QStringLiteral("Tavrin Quorvel")},
        {QStringLiteral("CrashReport/ApplicationInfo/Version"),
         QStringLiteral("1.0.2 RC3 (Revision 9f8e7d)")},
        {QStringLiteral("CrashReport/ApplicationInfo/CPU"), QSysInfo::currentCpuArchitecture()},
        {QStringLiteral("CrashReport/ApplicationInfo/Platform"), QSysInfo::prettyProductName()},
    };
    const QList<QPair<QString, QString>> tail = {
        {QStringLiteral("CrashReport/EmailAddress"), QStringLiteral("me@example.org")},
        {QStringLiteral("CrashReport/Comments"), QStringLiteral("It <froze> & died")},
    };
    const ClientFacts client =
        facts(QStringLiteral("Tavrin Quorvel"), VersionNumber(1, 0, 2, VersionNumber::ReleaseCandidate, 3),
              QStringLiteral("9f8e7d"));
    QTest::newRow("client info and log")
        << client << QStringList{QStringLiteral("first"), QStringLiteral("second")}
        << head + applicationInfo +
               QList<QPair<QString, QString>>{
                   {QStringLiteral("CrashReport/OutputLog"), QString()},
                   {QStringLiteral("CrashReport/OutputLog/Entry"), QStringLiteral("first")},
                   {QStringLiteral("CrashReport/OutputLog/Entry"), QStringLiteral("second")}} +
               tail;
    QTest::newRow("no client info, empty log: OutputLog still there")
        << ClientFacts() << QStringList()
        << head + QList<QPair<QString, QString>>{{QStringLiteral("CrashReport/OutputLog"), QString()}} + tail;
}

void TestCrashReport::reportXml()
{
    QFETCH(ClientFacts, client);
    QFETCH(QStringList, outputLog);
    QFETCH(Elements, expected);
    CrashReport report;
    report.client = client;
    report.crashTime = QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9));
    report.outputLog = outputLog;
    const QByteArray xml =
        report.reportXml(QStringLiteral("me@example.org"), QStringLiteral("It <froze> & died"));
    QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    QVERIFY(xml.contains("\n    <Date>")); // indented by four spaces
    QString rootNamespace;
    QCOMPARE(readReport(xml, &rootNamespace), expected);
    QCOMPARE(rootNamespace, CrashReport::reportNamespace);
}

void TestCrashReport::package_data()
{
    QTest::addColumn<bool>("clientAvailable");
    QTest::addColumn<bool>("dumpExists");
    QTest::addColumn<bool>("destinationWritable");
    QTest::addColumn<CrashReport::PackageResult>("result");
    QTest::newRow("written") << true << true << true << CrashReport::PackageResult::Written;
    QTest::newRow("no client info") << false << true << true << CrashReport::PackageResult::NoClientInfo;
    QTest::newRow("dump gone") << true << false << true << CrashReport::PackageResult::NoDump;
    QTest::newRow("destination folder missing")
        << true << true << false << CrashReport::PackageResult::CannotOpenDestination;
}

void TestCrashReport::package()
{
    QFETCH(bool, clientAvailable);
    QFETCH(bool, dumpExists);
    QFETCH(bool, destinationWritable);
    QFETCH(CrashReport::PackageResult, result);
    QTemporaryDir folder;
    CrashReport report;
    if (clientAvailable)
        report.client = facts(QStringLiteral("Tavrin Quorvel"), VersionNumber(1, 0, 2));
    report.crashTime = QDateTime::currentDateTime();
    report.dumpPath = folder.filePath(QStringLiteral("0f1e.dmp"));
    const QByteArray dump(70000, 'D');
    if (dumpExists) {
        QFile file(report.dumpPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(dump);
    }
    const QString destination =
        folder.filePath(destinationWritable ? QStringLiteral("out.cdp") : QStringLiteral("missing/out.cdp"));
    if (result != CrashReport::PackageResult::Written) {
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Error: ")));
        QCOMPARE(report.writePackage(destination, QString(), QString()), result);
        QVERIFY(!QFile::exists(destination));
        return;
    }
    QCOMPARE(report.writePackage(destination, QStringLiteral("me@example.org"), QStringLiteral("hello")),
             result);

    // A gzip-compressed tar with exactly the dump and the report.
    QFile package(destination);
    QVERIFY(package.open(QIODevice::ReadOnly));
    QCOMPARE(package.peek(2), QByteArray("\x1f\x8b"));
    const QString unpacked = folder.filePath(QStringLiteral("unpacked"));
    QStringList entries;
    FileArchive archive;
    QVERIFY(archive.open(FileArchive::Read, &package, ArchiveFormat::TarGz));
    QVERIFY(archive.extractAll(unpacked, [&](const QString& entry) {
        entries << entry;
        return true;
    }));
    archive.close();
    QCOMPARE(entries, (QStringList{QStringLiteral("0f1e.dmp"), QStringLiteral("report.xml")}));
    QFile extractedDump(unpacked + QStringLiteral("/0f1e.dmp"));
    QVERIFY(extractedDump.open(QIODevice::ReadOnly));
    QCOMPARE(extractedDump.readAll(), dump);
    QFile xml(unpacked + QStringLiteral("/report.xml"));
    QVERIFY(xml.open(QIODevice::ReadOnly));
    QCOMPARE(xml.readAll(), report.reportXml(QStringLiteral("me@example.org"), QStringLiteral("hello")));
}

void TestCrashReport::handOverFile_data()
{
    QTest::addColumn<int>("cut");       // bytes taken off the end; -1 keeps the file whole
    QTest::addColumn<quint32>("count"); // the list count written; 0 writes the real one
    QTest::addColumn<bool>("dumpRead");
    QTest::addColumn<bool>("timeRead");
    QTest::addColumn<int>("logLines");
    QTest::newRow("whole") << -1 << 0u << true << true << 2;
    QTest::newRow("last line cut: the log is emptied") << 3 << 0u << true << true << 0;
    QTest::newRow("count claims four billion lines") << -1 << 0xFFFFFFFFu << true << true << 0;
    QTest::newRow("cut inside the path: nothing read") << 200 << 0u << false << false << 0;
}

void TestCrashReport::handOverFile()
{
    QFETCH(int, cut);
    QFETCH(quint32, count);
    QFETCH(bool, dumpRead);
    QFETCH(bool, timeRead);
    QFETCH(int, logLines);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("x.handover"));
    const QString dumpPath = folder.filePath(QStringLiteral("x.dmp")) + QString(60, QLatin1Char('p'));
    const QDateTime crashTime(QDate(2026, 12, 1), QTime(10, 20, 30));
    const QStringList log = {QStringLiteral("one"), QStringLiteral("two")};
    writeHandOver(path, [&](QDataStream& stream) {
        stream << dumpPath << crashTime;
        if (count == 0) {
            stream << log;
        } else {
            stream << count;
            for (const QString& line : log)
                stream << line;
        }
    });
    if (cut >= 0) {
        QFile file(path);
        QVERIFY(file.resize(file.size() - cut));
    }
    const HandOverFile handOver = HandOverFile::read(path);
    QCOMPARE(handOver.dumpPath, dumpRead ? dumpPath : QString());
    QCOMPARE(handOver.crashTime, timeRead ? crashTime : QDateTime());
    QCOMPARE(handOver.outputLog, log.mid(0, logLines));
}

void TestCrashReport::fileInFolder()
{
    QTemporaryDir root;
    const QString crashes = root.filePath(QStringLiteral("crashes"));
    QVERIFY(QDir().mkpath(crashes + QStringLiteral("/sub")));
    const auto touch = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    };
    QVERIFY(touch(crashes + QStringLiteral("/a.dmp")));
    QVERIFY(touch(crashes + QStringLiteral("/sub/b.dmp")));
    QVERIFY(touch(root.filePath(QStringLiteral("outside.dmp"))));
    QVERIFY(QFile::link(root.filePath(QStringLiteral("outside.dmp")), crashes + QStringLiteral("/link.dmp")));

    QVERIFY(HandOverFile::isFileInFolder(crashes + QStringLiteral("/a.dmp"), crashes));
    QVERIFY(HandOverFile::isFileInFolder(crashes + QStringLiteral("/sub/../a.dmp"), crashes));
    QVERIFY(!HandOverFile::isFileInFolder(crashes + QStringLiteral("/sub/b.dmp"), crashes));
    QVERIFY(!HandOverFile::isFileInFolder(crashes + QStringLiteral("/../outside.dmp"), crashes));
    QVERIFY(!HandOverFile::isFileInFolder(crashes + QStringLiteral("/link.dmp"), crashes));
    QVERIFY(!HandOverFile::isFileInFolder(crashes + QStringLiteral("/sub"), crashes));
    QVERIFY(!HandOverFile::isFileInFolder(QStringLiteral("a.dmp"), crashes));
    QVERIFY(!HandOverFile::isFileInFolder(QString(), crashes));
}

QTEST_GUILESS_MAIN(TestCrashReport)
#include "tst_crashreport.moc"
