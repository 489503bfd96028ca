#include "crashprotocol.h"
#include "crashstate.h"
#include "outputring.h"
#include "quorvelcrashservices.h"
#include "sharedclientinfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

Q_DECLARE_METATYPE(SharedClientInfo::Field)

// The block's facts, the crash message the monitor decodes, and where the monitor is
// looked for.
class TestSharedClientInfo : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void textMustFitWithTerminator_data();
    void textMustFitWithTerminator();
    void segmentIsZeroedForItsOwnerOnly();
    void monitorLookup_data();
    void monitorLookup();
    void decodeMessage_data();
    void decodeMessage();
    void outputRingKeepsLastLinesWhole();
};

void TestSharedClientInfo::layout_data()
{
    QTest::addColumn<SharedClientInfo::Field>("field");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("application name")
        << SharedClientInfo::ApplicationName << 0 << 32 << QByteArray("Quorvel");
    QTest::newRow("product name") << SharedClientInfo::ProductName << 32 << 32
                                  << QByteArray("Tavrin Quorvel");
    QTest::newRow("maker") << SharedClientInfo::MakerName << 64 << 16 << QByteArray("Tavrin");
    QTest::newRow("extension") << SharedClientInfo::DocumentExtension << 80 << 8 << QByteArray("tvcap");
    QTest::newRow("document name") << SharedClientInfo::DocumentName << 88 << 32 << QByteArray();
    QTest::newRow("version") << SharedClientInfo::ProgramVersion << 120 << 4
                             << QByteArray("\x01\x00\x02\x00", 4);
    QTest::newRow("build id") << SharedClientInfo::BuildIdentifier << 124 << 32
                              << QByteArray(quorvelBuildIdentifier());
    QTest::newRow("document magic") << SharedClientInfo::DocumentMagic << 156 << 4 << QByteArray();
    QTest::newRow("document identity") << SharedClientInfo::DocumentIdentity << 160 << 16 << QByteArray();
    QTest::newRow("document flag") << SharedClientInfo::DocumentFlag << 176 << 1 << QByteArray();
    QTest::newRow("working folder") << SharedClientInfo::WorkingFolder << 177 << 256 << QByteArray();
    QTest::newRow("reserved") << SharedClientInfo::Reserved << 433 << 3 << QByteArray();
}

void TestSharedClientInfo::layout()
{
    QFETCH(SharedClientInfo::Field, field);
    QFETCH(int, offset);
    QFETCH(int, size);
    QFETCH(QByteArray, content);

    QCOMPARE(field.offset, offset);
    QCOMPARE(field.size, size);
    QVERIFY(offset + size <= SharedClientInfo::Size);

    std::uint8_t block[SharedClientInfo::Size];
    std::memset(block, 0, sizeof(block));
    QuorvelCrashServices::fillClientInfo(block);
    const QByteArray bytes(reinterpret_cast<const char*>(block + offset), size);
    QByteArray expected = content;
    expected.append(QByteArray(size - content.size(), '\0'));
    QCOMPARE(bytes, expected);
}

void TestSharedClientInfo::textMustFitWithTerminator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("written");

    QTest::newRow("31 bytes") << QString(31, QLatin1Char('x')) << true;
    QTest::newRow("32 bytes") << QString(32, QLatin1Char('x')) << false;
    QTest::newRow("16 characters, 32 bytes") << QString(16, QChar(0xe9)) << false;
    QTest::newRow("16 characters, 31 bytes") << QString(15, QChar(0xe9)) + QLatin1Char('a') << true;
    QTest::newRow("empty") << QString() << true;
}

void TestSharedClientInfo::textMustFitWithTerminator()
{
    QFETCH(QString, text);
    QFETCH(bool, written);

    // Stale bytes around and inside the field show what is cleared and what is kept.
    std::uint8_t block[SharedClientInfo::Size];
    std::memset(block, 0xaa, sizeof(block));
    QCOMPARE(SharedClientInfo::writeText(block, SharedClientInfo::ProductName, text), written);

    QCOMPARE(SharedClientInfo::readText(block, SharedClientInfo::ProductName), written ? text : QString());
    const QByteArray field(reinterpret_cast<const char*>(block + 32), 32);
    const QByteArray utf8 = written ? text.toUtf8() : QByteArray();
    QCOMPARE(field, utf8 + QByteArray(32 - utf8.size(), '\0'));
    QCOMPARE(block[31], std::uint8_t(0xaa));
    QCOMPARE(block[64], std::uint8_t(0xaa));
}

void TestSharedClientInfo::segmentIsZeroedForItsOwnerOnly()
{
    // A key no live process uses: a process id beyond the kernel's limit.
    const qint64 pid = 999999991;
    QSharedMemory stale(SharedClientInfo::keyFor(pid));
    QVERIFY2(stale.create(SharedClientInfo::Size), qPrintable(stale.errorString()));
    std::memset(stale.data(), 0xab, SharedClientInfo::Size);

    {
        // A crashed process with the same id left its facts: the new owner starts clean.
        SharedClientInfo owner;
        QVERIFY(owner.create(pid));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(owner.data()), SharedClientInfo::Size),
                 QByteArray(SharedClientInfo::Size, '\0'));
        SharedClientInfo::writeText(owner.data(), SharedClientInfo::ApplicationName,
                                    QStringLiteral("Quorvel"));

        // A reader sees what the owner wrote.
        SharedClientInfo reader;
        QVERIFY(reader.open(pid));
        QCOMPARE(SharedClientInfo::readText(reader.data(), SharedClientInfo::ApplicationName),
                 QStringLiteral("Quorvel"));
    }
    stale.detach();

    // A segment too small for the layout is never used.
    QSharedMemory small(SharedClientInfo::keyFor(pid));
    QVERIFY(small.create(100));
    SharedClientInfo owner;
    QVERIFY(!owner.create(pid));
    QCOMPARE(owner.data(), nullptr);
}

void TestSharedClientInfo::monitorLookup_data()
{
    // Folders relative to a temporary root; the program folder is A/B/C.
    QTest::addColumn<QString>("monitorAt");
    QTest::addColumn<QString>("expected");
    QTest::newRow("beside the program") << "A/B/C"
                                        << "A/B/C";
    QTest::newRow("installed private folder") << "A/B/libexec/quorvel"
                                              << "A/B/libexec/quorvel";
    QTest::newRow("two levels up") << QString() << "A/mondrel/bin/nerrit";
}

void TestSharedClientInfo::monitorLookup()
{
    QFETCH(QString, monitorAt);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString programFolder = dir.path() + QStringLiteral("/A/B/C");
    QVERIFY(QDir().mkpath(programFolder));
    // The fallback exists too, so only the rule decides.
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/A/mondrel/bin/nerrit")));
    if (!monitorAt.isEmpty()) {
        QVERIFY(QDir().mkpath(dir.path() + QLatin1Char('/') + monitorAt));
        QFile monitor(dir.path() + QLatin1Char('/') + monitorAt + QStringLiteral("/tavrin_monitor"));
        QVERIFY(monitor.open(QIODevice::WriteOnly));
    }
    QCOMPARE(QuorvelCrashServices::monitorFolderFor(programFolder, QStringLiteral("nerrit")),
             dir.path() + QLatin1Char('/') + expected);
}

namespace {

void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void patch32(QByteArray& bytes, int at, quint32 value)
{
    char field[4];
    qToLittleEndian(value, field);
    bytes.replace(at, 4, field, 4);
}

// A message as the crash handler sends it.
QByteArray encode(const QByteArray& path, const QList<QByteArray>& lines, quint32 lineCount)
{
    QByteArray body;
    char time[8];
    qToLittleEndian<qint64>(1700000000123, time);
    body.append(time, 8);
    put32(body, quint32(path.size()));
    body.append(path);
    put32(body, lineCount);
    for (const QByteArray& line : lines) {
        put32(body, quint32(line.size()));
        body.append(line);
    }
    QByteArray message;
    put32(message, crashstate::messageMagic);
    put32(message, quint32(16 + body.size()));
    put32(message, 11);
    put32(message, 0);
    return message + body;
}

} // namespace

void TestSharedClientInfo::decodeMessage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("expected");

    const QByteArray good = encode("/tmp/x.dmp", {"first", "second"}, 2);
    const int complete = int(CrashProtocol::Decode::Complete);
    const int needMore = int(CrashProtocol::Decode::NeedMore);
    const int invalid = int(CrashProtocol::Decode::Invalid);

    QTest::newRow("complete") << good << complete;
    QTest::newRow("complete, next message begins") << good + good.left(6) << complete;
    QTest::newRow("empty") << QByteArray() << needMore;
    QTest::newRow("cut in the header") << good.left(6) << needMore;
    QTest::newRow("cut in a line") << good.left(good.size() - 2) << needMore;
    QByteArray badMagic = good;
    badMagic[0] = 'X';
    QTest::newRow("bad magic") << badMagic << invalid;
    QByteArray huge = good;
    patch32(huge, 4, CrashProtocol::maxMessageBytes + 1);
    QTest::newRow("longer than allowed") << huge << invalid;
    QByteArray pathPastEnd = good;
    patch32(pathPastEnd, 24, 5000);
    QTest::newRow("path past the end") << pathPastEnd << invalid;
    QTest::newRow("more lines than sent") << encode("/tmp/x.dmp", {"only"}, 2) << invalid;
    QTest::newRow("more lines than the ring") << encode("/tmp/x.dmp", {}, 101) << invalid;
    QByteArray trailing = good;
    trailing.append("zz");
    patch32(trailing, 4, quint32(trailing.size()));
    QTest::newRow("bytes after the last line") << trailing << invalid;
}

void TestSharedClientInfo::decodeMessage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, expected);

    CrashProtocol::CrashMessage message;
    int consumed = 0;
    QCOMPARE(int(CrashProtocol::decodeMessage(bytes, &message, &consumed)), expected);
    if (expected == int(CrashProtocol::Decode::Complete)) {
        QCOMPARE(message.signal, 11);
        QCOMPARE(message.crashTimeMs, qint64(1700000000123));
        QCOMPARE(message.dumpPath, QStringLiteral("/tmp/x.dmp"));
        QCOMPARE(message.outputLog, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
        QCOMPARE(consumed, encode("/tmp/x.dmp", {"first", "second"}, 2).size());
    }
}

void TestSharedClientInfo::outputRingKeepsLastLinesWhole()
{
    for (int i = 0; i < 120; ++i)
        OutputRing::append(QStringLiteral("line %1\n").arg(i));
    // A long line is cut on a character boundary; an embedded newline makes two lines.
    OutputRing::append(QString(600, QChar(0xe9)));
    OutputRing::append(QStringLiteral("last but one\nlast"));

    const QStringList lines = OutputRing::lines();
    QCOMPARE(lines.size(), 100);
    QCOMPARE(lines.first(), QStringLiteral("line 23"));
    QCOMPARE(lines.at(97), QString(crashstate::ringLineBytes / 2, QChar(0xe9)));
    QCOMPARE(lines.at(98), QStringLiteral("last but one"));
    QCOMPARE(lines.last(), QStringLiteral("last"));
}

QTEST_GUILESS_MAIN(TestSharedClientInfo)
#include "tst_sharedclientinfo.moc"
