/*
 * Tests the Art-Net timecode decoder and builder together with the timecode arithmetic they rely
 * on. Hand-made datagrams go through decodeTimeCode, and each row checks either the expected fault
 * or the decoded text and type. Timecodes built from frame counts are decoded back and compared
 * with the count they came from. The frame-count rows pin the drop-frame numbering with worked
 * values, and the text test pins the exact HH:MM:SS:FF format and the type names.
 */
#include "arttimecode.h"

#include <QtTest>

// Registered so both enums can be used as QTest data columns.
Q_DECLARE_METATYPE(TimecodeFault)
Q_DECLARE_METATYPE(TimecodeType)

namespace {

// Builds a 19-byte datagram: the 8-byte ID with its terminating zero, six fixed header bytes, then
// one byte each for frames, seconds, minutes, hours and type, in that order.
QByteArray packet(int frames, int seconds, int minutes, int hours, int type)
{
    // The explicit length keeps the trailing zero, which the plain C-string constructor would stop
    // before.
    QByteArray d("Art-Net\0", 8);
    d += QByteArray::fromHex("0097000e0000");
    d += char(frames);
    d += char(seconds);
    d += char(minutes);
    d += char(hours);
    d += char(type);
    return d;
}

} // namespace

class TestArtTimeCode : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void buildRoundTrips_data();
    void buildRoundTrips();
    void frameCounts_data();
    void frameCounts();
    void text();
};

void TestArtTimeCode::decode_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<TimecodeFault>("fault");
    QTest::addColumn<QString>("text"); // of the decoded timecode
    // Only compared when the row expects no fault.
    QTest::addColumn<TimecodeType>("type");

    using F = TimecodeFault;
    using T = TimecodeType;
    // The valid rows sit at each type's upper frame limit: 23 for Film, 24 for Ebu, 29 for Df and
    // Smpte.
    QTest::newRow("film") << packet(23, 59, 59, 23, 0) << F::None << "23:59:59:23" << T::Film;
    QTest::newRow("ebu") << packet(24, 2, 0, 1, 1) << F::None << "01:00:02:24" << T::Ebu;
    QTest::newRow("df") << packet(29, 59, 0, 10, 2) << F::None << "10:00:59:29" << T::Df;
    // Drop frame skips numbers 0 and 1 at each new minute except every tenth, so 00:10:00:00 is
    // valid while minute 1, frame 0 below is not.
    QTest::newRow("df keeps 0 and 1 each tenth minute")
        << packet(0, 0, 10, 0, 2) << F::None << "00:10:00:00" << T::Df;
    QTest::newRow("smpte") << packet(29, 0, 0, 0, 3) << F::None << "00:00:00:29" << T::Smpte;
    // Only the first 19 bytes are read, so extra data after them does not make the decode fail.
    QTest::newRow("trailing bytes ignored")
        << packet(1, 2, 3, 4, 1) + "xyz" << F::None << "04:03:02:01" << T::Ebu;

    QTest::newRow("empty") << QByteArray() << F::NotTimecode << QString() << T::Ebu;
    QTest::newRow("ID only") << QByteArray("Art-Net\0", 8) << F::NotTimecode << QString() << T::Ebu;
    // Same ID but a different opcode, so the datagram is not timecode even though it is long
    // enough.
    QTest::newRow("ArtDmx") << QByteArray("Art-Net\0\x00\x50", 10) + QByteArray(30, '\0') << F::NotTimecode
                            << QString() << T::Ebu;
    QTest::newRow("wrong ID") << QByteArray("Art-Nex\0", 8) + packet(0, 0, 0, 0, 1).mid(8) << F::NotTimecode
                              << QString() << T::Ebu;
    // A recognised header with too few bytes counts as Truncated rather than NotTimecode.
    QTest::newRow("OpCode only") << packet(0, 0, 0, 0, 1).left(10) << F::Truncated << QString() << T::Ebu;
    // 18 of the 19 bytes: only the type byte is missing.
    QTest::newRow("one byte short") << packet(0, 0, 0, 0, 1).left(18) << F::Truncated << QString() << T::Ebu;
    QTest::newRow("type 4") << packet(0, 0, 0, 0, 4) << F::UnknownType << QString() << T::Ebu;
    QTest::newRow("type 255") << packet(0, 0, 0, 0, 255) << F::UnknownType << QString() << T::Ebu;
    // The frame limit depends on the type: 24 is out of range for Film but valid for Ebu.
    QTest::newRow("film frame 24") << packet(24, 0, 0, 0, 0) << F::Frames << QString() << T::Ebu;
    QTest::newRow("ebu frame 25") << packet(25, 0, 0, 0, 1) << F::Frames << QString() << T::Ebu;
    QTest::newRow("smpte frame 30") << packet(30, 0, 0, 0, 3) << F::Frames << QString() << T::Ebu;
    QTest::newRow("second 60") << packet(0, 60, 0, 0, 1) << F::Seconds << QString() << T::Ebu;
    QTest::newRow("minute 60") << packet(0, 0, 60, 0, 1) << F::Minutes << QString() << T::Ebu;
    QTest::newRow("hour 24") << packet(0, 0, 0, 24, 1) << F::Hours << QString() << T::Ebu;
    QTest::newRow("df skips frame 0 of minute 1")
        << packet(0, 0, 1, 0, 2) << F::DroppedFrameNumber << QString() << T::Ebu;
    QTest::newRow("df skips frame 1 of minute 59")
        << packet(1, 0, 59, 0, 2) << F::DroppedFrameNumber << QString() << T::Ebu;
}

void TestArtTimeCode::decode()
{
    QFETCH(QByteArray, datagram);
    QFETCH(TimecodeFault, fault);
    QFETCH(QString, text);
    QFETCH(TimecodeType, type);

    // A copy of exactly the received size, so a read past it is a read past the buffer.
    std::vector<quint8> bytes(datagram.begin(), datagram.end());
    // An empty vector passes nullptr with length 0, and the row expects NotTimecode for it.
    const ArtNet::DecodedTimeCode decoded =
        ArtNet::decodeTimeCode(bytes.empty() ? nullptr : bytes.data(), int(bytes.size()));
    QCOMPARE(decoded.fault, fault);
    if (fault == TimecodeFault::None) {
        QCOMPARE(TimecodeMath::toText(decoded.timecode), text);
        QCOMPARE(decoded.timecode.type, type);
    }
}

void TestArtTimeCode::buildRoundTrips_data()
{
    QTest::addColumn<TimecodeType>("type");
    QTest::newRow("film") << TimecodeType::Film;
    QTest::newRow("ebu") << TimecodeType::Ebu;
    QTest::newRow("df") << TimecodeType::Df;
    QTest::newRow("smpte") << TimecodeType::Smpte;
}

void TestArtTimeCode::buildRoundTrips()
{
    QFETCH(TimecodeType, type);
    // Frames spread over the whole day (a prime step meets every frame and second
    // position) and the day's last one.
    const qint64 day = TimecodeMath::framesPerDay(type);
    std::vector<qint64> counts;
    // With a step of 9973, an Ebu day of 25 × 86400 = 2,160,000 frames gives 217 samples, from 0
    // up to 2,154,168.
    for (qint64 count = 0; count < day; count += 9973)
        counts.push_back(count);
    // The day's last frame is added separately because the step does not land on it.
    counts.push_back(day - 1);
    for (const qint64 count : counts) {
        const Timecode timecode = TimecodeMath::fromFrameCount(count, type);
        const QByteArray built = ArtNet::buildTimeCode(timecode);
        // Every valid timecode builds to exactly kTimeCodeLength bytes.
        QCOMPARE(built.size(), ArtNet::kTimeCodeLength);
        const auto decoded =
            ArtNet::decodeTimeCode(reinterpret_cast<const quint8*>(built.constData()), built.size());
        QCOMPARE(decoded.fault, TimecodeFault::None);
        QCOMPARE(decoded.timecode, timecode);
        // Both the decoded fields and the frame count must survive the round trip.
        QCOMPARE(TimecodeMath::frameCount(decoded.timecode), count);
    }
    // Frame 30 is above the limit of every type, so building returns an empty array instead of a
    // packet.
    Timecode invalid;
    invalid.type = type;
    invalid.frames = 30;
    QVERIFY(ArtNet::buildTimeCode(invalid).isEmpty());
}

void TestArtTimeCode::frameCounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TimecodeType>("type");
    QTest::addColumn<qint64>("count");

    // 3600 s × 25 frames = 90000.
    QTest::newRow("ebu one hour") << "01:00:00:00" << TimecodeType::Ebu << qint64(90000);
    QTest::newRow("film last of day") << "23:59:59:23" << TimecodeType::Film << qint64(24 * 86400 - 1);
    // 59 × 30 + 29 = 1799, with no numbers dropped yet in minute 0.
    QTest::newRow("df before the first drop") << "00:00:59:29" << TimecodeType::Df << qint64(1799);
    // Numbers 0 and 1 of minute 1 are skipped, so 00:01:00:02 directly follows count 1799.
    QTest::newRow("df after the first drop") << "00:01:00:02" << TimecodeType::Df << qint64(1800);
    // Ten minutes of 1800 numbers, less 2 dropped in each of minutes 1 to 9: 18000 − 18 = 17982.
    QTest::newRow("df tenth minute keeps its numbers") << "00:10:00:00" << TimecodeType::Df << qint64(17982);
    // Six ten-minute blocks: 6 × 17982 = 107892.
    QTest::newRow("df one hour") << "01:00:00:00" << TimecodeType::Df << qint64(107892);
}

void TestArtTimeCode::frameCounts()
{
    QFETCH(QString, text);
    QFETCH(TimecodeType, type);
    QFETCH(qint64, count);
    const std::optional<Timecode> timecode = TimecodeMath::fromText(text, type);
    QVERIFY(timecode);
    QCOMPARE(TimecodeMath::frameCount(*timecode), count);
    // The conversion must also invert, giving back the same Timecode.
    QCOMPARE(TimecodeMath::fromFrameCount(count, type), *timecode);
}

void TestArtTimeCode::text()
{
    // Accepted text has two digits per field, colon separators, no surrounding spaces and each
    // field within the type's range; each bad string below breaks one of these.
    QVERIFY(TimecodeMath::fromText(QStringLiteral("01:02:03:04"), TimecodeType::Film));
    for (const char* bad : {"1:02:03:04", "01:02:03", "01:02:03:24", "24:00:00:00", "01-02-03-04",
                            " 01:02:03:04", "01:02:03:04 ", ""})
        QVERIFY2(!TimecodeMath::fromText(QString::fromLatin1(bad), TimecodeType::Film), bad);
    // Minute 1, frame 1 is a dropped number, so Df rejects it as text too.
    QVERIFY(!TimecodeMath::fromText(QStringLiteral("00:01:00:01"), TimecodeType::Df));
    for (TimecodeType type : {TimecodeType::Film, TimecodeType::Ebu, TimecodeType::Df, TimecodeType::Smpte})
        QCOMPARE(TimecodeMath::typeFromName(TimecodeMath::typeName(type)), type);
    // The name lookup rejects the capitalised spelling EBU.
    QVERIFY(!TimecodeMath::typeFromName(QStringLiteral("EBU")));
}

// Runs under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestArtTimeCode)
#include "tst_arttimecode.moc"
