/*
 * Table-driven tests of the millisecond text conversions. readsText and showsValue run each row
 * through a conversion that make builds for one Kind. timecodeReadsBackWhatItShows checks that the
 * timecode form reads back its own output, and the remaining slots test the free functions
 * formatClock, formatDuration, formatElapsed and parseDialogDuration. kRefused in an expected
 * column means the text must be rejected rather than read. Each _data slot fills the columns that
 * its same-named slot fetches, and QtTest runs that slot once per row.
 */
#include "timetextconversion.h"

#include <QtTest>

#include <limits>
#include <memory>

using std::chrono::milliseconds;

namespace {

// Selects one configuration for make; its values are stored as ints in the data columns and cast
// back in the test slots.
enum Kind
{
    // The timecode form of the new-recording dialog: 2 decimals, packed digits.
    Timecode,
    // Same as Timecode except for the fourth constructor argument, and readsText shows the
    // difference: "210" reads as 210000 ms here but 130000 ms in Timecode.
    TimecodeUnpacked,
    // Same as TimecodeUnpacked except for the fifth constructor argument; only this kind reads
    // am/pm markers in the rows below.
    TwelveHour,
    // Differs from TimecodeUnpacked in the third argument; the rows read ".12" as 480 ms, so each
    // unit after the dot is 40 ms.
    Frames25,
    HourMinuteSecond
};

// Builds a fresh conversion on every call, so no state carries between rows. HourMinuteSecond
// breaks out of the switch to the final return, which also catches any value outside the enum.
std::unique_ptr<MillisecondsTextConversion> make(Kind kind)
{
    switch (kind) {
    case Timecode:
        return std::make_unique<TimecodeTextConversion>(2, 25, false, true, false);
    case TimecodeUnpacked:
        return std::make_unique<TimecodeTextConversion>(2, 25, false, false, false);
    case TwelveHour:
        return std::make_unique<TimecodeTextConversion>(2, 25, false, false, true);
    case Frames25:
        return std::make_unique<TimecodeTextConversion>(2, 25, true, false, false);
    case HourMinuteSecond:
        break;
    }
    return std::make_unique<HourMinuteSecondTextConversion>();
}

// -1 works as a sentinel because no accepted row expects a negative value.
constexpr qint64 kRefused = -1;
// Expected value when a huge text saturates instead of wrapping.
constexpr qint64 kInt64Max = std::numeric_limits<qint64>::max();

} // namespace

class TestTimeTextConversion : public QObject
{
    Q_OBJECT

private slots:
    void readsText_data();
    void readsText();
    void showsValue_data();
    void showsValue();
    void timecodeReadsBackWhatItShows();

    void formatClockForms_data();
    void formatClockForms();
    void formatDurationTexts_data();
    void formatDurationTexts();
    void elapsedClock_data();
    void elapsedClock();

    void dialogDuration_data();
    void dialogDuration();
};

void TestTimeTextConversion::readsText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected"); // kRefused: not accepted and no value

    const auto row = [](const char* name, Kind kind, const char* text, qint64 expected) {
        QTest::newRow(name) << int(kind) << QString::fromUtf8(text) << expected;
    };

    // Empty text is accepted as zero rather than refused.
    row("hms empty", HourMinuteSecond, "", 0);
    row("hms bare seconds", HourMinuteSecond, "90", 90000);
    row("hms decimal seconds", HourMinuteSecond, "1.5", 1500);
    row("hms 3m30", HourMinuteSecond, "3m30", 210000);
    row("hms 3m30s", HourMinuteSecond, "3m30s", 210000);
    row("hms 1.5h", HourMinuteSecond, "1.5h", 5400000);
    // 1 h + 2 min + 3.5 s is 3600000 + 120000 + 3500 = 3723500 ms.
    row("hms all units", HourMinuteSecond, "1h2m3.5s", 3723500);
    row("hms leading dot", HourMinuteSecond, ".5m", 30000);
    row("hms three decimals", HourMinuteSecond, ".123", 123);
    // Digits past the millisecond are cut, not rounded, so 1.2345 s gives 1234 rather than 1235.
    row("hms truncates", HourMinuteSecond, "1.2345s", 1234);
    // Binary floating point would truncate these to 1 ms less.
    row("hms exact seconds", HourMinuteSecond, "1.005s", 1005);
    // 4.35 min is exactly 261000 ms and 2.3 h exactly 8280000 ms; the parse must keep the decimal
    // digits exact.
    row("hms exact minutes", HourMinuteSecond, "4.35m", 261000);
    row("hms exact hours", HourMinuteSecond, "2.3h", 8280000);
    // 0.36 ms + 0.6 ms + 0.1 ms = 1.06 ms, so the parts are summed before truncation; truncating
    // each part first would give 0.
    row("hms parts below 1 ms add up", HourMinuteSecond, "0.0000001h0.00001m.0001s", 1);
    row("hms lone dot", HourMinuteSecond, ".h.m.", 0);
    row("hms unit only", HourMinuteSecond, "m", 0);
    // Saturates to the largest qint64 instead of wrapping or refusing.
    row("hms huge saturates", HourMinuteSecond, "99999999999999999999h", kInt64Max);
    row("hms upper case unit", HourMinuteSecond, "1H", kRefused);
    row("hms space", HourMinuteSecond, "1 h", kRefused);
    row("hms colon", HourMinuteSecond, "1:30", kRefused);
    // Units must come in the order hours, minutes, seconds.
    row("hms units out of order", HourMinuteSecond, "30s1m", kRefused);
    row("hms trailing newline", HourMinuteSecond, "90\n", kRefused);

    row("tc empty", Timecode, "", 0);
    row("tc bare seconds", Timecode, "90", 90000);
    // Packed digits read from the right as seconds, then minutes, then hours. 210 is 2 min 10 s =
    // 130000 ms, and 13000 is 1 h 30 min 00 s = 5400000 ms.
    row("tc packed minutes", Timecode, "210", 130000);
    row("tc packed hours", Timecode, "13000", 5400000);
    // Packing applies only to a lone number. After a colon, 13000 reads as 13000 s, so the total
    // is 60000 + 13000000.
    row("tc packed only alone", Timecode, "1:13000", 60000 + 13000000);
    row("tc unpacked", TimecodeUnpacked, "210", 210000);
    row("tc minutes seconds", Timecode, "1:30", 90000);
    row("tc full", Timecode, "1:02:03.45", 3723450);
    row("tc half second", Timecode, ".5", 500);
    row("tc hundredths", Timecode, ".05", 50);
    row("tc trailing dot", Timecode, "5.", 5000);
    row("tc hours minutes colon", Timecode, "2:30:", 9000000);
    // This form allows at most two decimals, although the hour-minute-second form reads ".123".
    row("tc too many decimals", Timecode, ".123", kRefused);
    row("tc units", Timecode, "3m30", kRefused);
    row("tc marker without twelve hour", Timecode, "1:30:00pm", kRefused);
    row("tc trailing newline", Timecode, "90\n", kRefused);
    // A field above 32 bits reads as 0 rather than being refused; 4294967295 is the largest field
    // that keeps its value.
    row("tc above 32 bits reads 0", Timecode, "4294967296", 0);
    row("tc largest 32 bits", TimecodeUnpacked, "4294967295", 4294967295000LL);
    row("tc minutes above 32 bits read 0", Timecode, "99999999999:30", 30000);
    // Three maximal 32-bit fields plus hundredths come to about 1.6e16 ms, far below the qint64
    // limit of about 9.2e18.
    row("tc no overflow", Timecode, "4294967295:4294967295:4294967295.99",
        (4294967295LL * 60 + 4294967295LL) * 60000 + 4294967295000LL + 990);

    // A pm marker adds 12 hours, so 1:30:00pm is 13.5 h = 48600000 ms.
    row("12h pm", TwelveHour, "1:30:00pm", 48600000);
    // 12 am maps to hour 0, leaving only the 5 minutes (300000 ms), while 12 pm stays at 12 h.
    row("12h midnight", TwelveHour, "12:05:00am", 300000);
    row("12h noon", TwelveHour, "12:00:00PM", 43200000);
    // One letter is enough and case is ignored: 11 p is 23 h = 82800000 ms.
    row("12h one letter", TwelveHour, "11:00:00p", 82800000);
    row("12h am keeps hours", TwelveHour, "9:15:00A", 33300000);
    // With a marker, the hours must lie between 1 and 12.
    row("12h hour 13", TwelveHour, "13:30:00pm", kRefused);
    row("12h hour 0", TwelveHour, "0:30:00am", kRefused);
    // Without an hours field the marker is ignored, and 1:30 reads as minutes and seconds.
    row("12h marker ignored without hours", TwelveHour, "1:30pm", 90000);
    // Without a marker, hours above 12 are read as on a 24-hour clock.
    row("12h without marker", TwelveHour, "13:30:00", 48600000);

    // The decimals count frames: .12 is 12 frames of 40 ms = 480 ms.
    row("frames", Frames25, ".12", 480);
    // Frame 30 is past the last frame, so it clamps to frame 24, which is 960 ms.
    row("frames clamp to last", Frames25, ".30", 960);
    row("frames with seconds", Frames25, "1:02.24", 62960);
}

void TestTimeTextConversion::readsText()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(qint64, expected);

    const auto conversion = make(Kind(kind));
    // accepts and fromText must agree: both succeed exactly when the row expects a value.
    QCOMPARE(conversion->accepts(text), expected != kRefused);
    const std::optional<milliseconds> value = conversion->fromText(text);
    QCOMPARE(value.has_value(), expected != kRefused);
    // The value is compared only on success, since a refused row has no value.
    if (value)
        QCOMPARE(qint64(value->count()), expected);
}

void TestTimeTextConversion::showsValue_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");

    // Timecode and hour-minute-second both show the compact clock with two decimals.
    QTest::newRow("tc compact") << int(Timecode) << qint64(210000) << "3:30.00";
    QTest::newRow("hms compact") << int(HourMinuteSecond) << qint64(210000) << "3:30.00";
    // Frames25 shows the full hh:mm:ss form with the frame number after the dot.
    QTest::newRow("frames full") << int(Frames25) << qint64(1000) << "00:00:01.00";
    // 999 ms is 24.975 frames and shows as frame 25 without carrying into the seconds.
    QTest::newRow("frames rounds up") << int(Frames25) << qint64(999) << "00:00:00.25";
    // 2147483647 ms is 596 h 31 min 23.647 s, and the hundredths are truncated to .64.
    QTest::newRow("largest") << int(Timecode) << qint64(2147483647) << "596:31:23.64";
    // In these rows, any value above 2147483647 and any negative value shows as "?".
    QTest::newRow("tc above 31 bits") << int(Timecode) << qint64(2147483648LL) << "?";
    QTest::newRow("hms above 31 bits") << int(HourMinuteSecond) << qint64(2147483648LL) << "?";
    QTest::newRow("frames above 31 bits") << int(Frames25) << qint64(4294967296LL) << "?";
    QTest::newRow("tc negative") << int(Timecode) << qint64(-1) << "?";
    QTest::newRow("hms negative") << int(HourMinuteSecond) << qint64(-10000) << "?";
    QTest::newRow("lowest") << int(Timecode) << std::numeric_limits<qint64>::min() << "?";
}

void TestTimeTextConversion::showsValue()
{
    QFETCH(int, kind);
    QFETCH(qint64, ms);
    QFETCH(QString, text);

    QCOMPARE(make(Kind(kind))->toText(milliseconds(ms)), text);
}

// The duration field shows a value in the timecode form and reads the shown text back
// when editing ends; the value must survive that, down to the shown hundredths.
void TestTimeTextConversion::timecodeReadsBackWhatItShows()
{
    // Every value is a multiple of 10 ms because the form shows two decimals; 2147483640 is the
    // largest such multiple below 2^31.
    const auto conversion = make(Timecode);
    const qint64 values[] = {0,      10,      250,     59990,    60000,     100000,
                             599990, 3600000, 3605000, 86399990, 2147483640};
    for (qint64 ms : values) {
        const QString text = conversion->toText(milliseconds(ms));
        const std::optional<milliseconds> back = conversion->fromText(text);
        // The shown text goes into the failure message, so a refusal names the string.
        QVERIFY2(back.has_value(), qPrintable(text));
        QCOMPARE(qint64(back->count()), ms);
    }
}

void TestTimeTextConversion::formatClockForms_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<int>("precision");
    QTest::addColumn<bool>("frames");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QString>("text");

    // Compact drops leading zero fields: 5000 ms shows as "5.00" and 65432 ms as "1:05.43".
    QTest::newRow("seconds") << qint64(5000) << 2 << false << true << "5.00";
    QTest::newRow("below a second") << qint64(250) << 2 << false << true << "0.25";
    QTest::newRow("minutes") << qint64(65432) << 2 << false << true << "1:05.43";
    // Once hours are shown, zero minutes stay as "00".
    QTest::newRow("hours keep zero minutes") << qint64(3605000) << 2 << false << true << "1:00:05.00";
    QTest::newRow("ten minutes") << qint64(600000) << 2 << false << true << "10:00.00";
    // The non-compact form pads hours, minutes and seconds to two digits.
    QTest::newRow("full") << qint64(65432) << 2 << false << false << "00:01:05.43";
    QTest::newRow("full two-digit hours") << qint64(36000000) << 2 << false << false << "10:00:00.00";
    QTest::newRow("tenths truncate") << qint64(65499) << 1 << false << true << "1:05.4";
    QTest::newRow("thousandths") << qint64(65007) << 3 << false << true << "1:05.007";
    QTest::newRow("no fraction") << qint64(65999) << 0 << false << true << "1:05";
    // Precision 4 shows no fraction, the same as precision 0.
    QTest::newRow("unknown precision") << qint64(65999) << 4 << false << true << "1:05";
    // In frames mode the precision argument is the frame rate: 480 ms at 25 is frame 12, and 500
    // ms at 30 is frame 15.
    QTest::newRow("frames") << qint64(65480) << 25 << true << false << "00:01:05.12";
    QTest::newRow("frames at 30") << qint64(500) << 30 << true << false << "00:00:00.15";
    // Three decimals show the full .647 of the largest value.
    QTest::newRow("largest") << qint64(2147483647) << 3 << false << false << "596:31:23.647";
    QTest::newRow("above 31 bits") << qint64(2147483648LL) << 2 << false << true << "?";
    QTest::newRow("negative") << qint64(-1) << 2 << false << false << "?";
}

void TestTimeTextConversion::formatClockForms()
{
    QFETCH(qint64, ms);
    QFETCH(int, precision);
    QFETCH(bool, frames);
    QFETCH(bool, compact);
    QFETCH(QString, text);

    QCOMPARE(formatClock(milliseconds(ms), precision, frames, compact), text);
}

void TestTimeTextConversion::formatDurationTexts_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("text");

    // Zero gives empty text rather than "0s".
    QTest::newRow("zero") << qint64(0) << 1 << "";
    QTest::newRow("hour") << qint64(3600000) << 1 << "1h";
    // Parts are separated by spaces, and 3.456 s rounds to 3.5 at precision 1.
    QTest::newRow("all parts") << qint64(3723456) << 1 << "1h 2m 3.5s";
    QTest::newRow("minutes and seconds") << qint64(90000) << 1 << "1m 30s";
    QTest::newRow("half second") << qint64(500) << 1 << "0.5s";
    QTest::newRow("day") << qint64(86400000) << 1 << "1d";
    // Days form their own unit, and zero parts in between are left out, as in "1d 1m".
    QTest::newRow("day and minute") << qint64(86460000) << 1 << "1d 1m";
    // 3599.96 s rounds to 3600.0 s, which carries into a whole hour with no minutes or seconds
    // shown.
    QTest::newRow("rounds into the hour") << qint64(3599960) << 1 << "1h";
    // Durations round, unlike the truncating clock, so 1.5 s at precision 0 shows "2s".
    QTest::newRow("whole seconds round") << qint64(1500) << 0 << "2s";
    QTest::newRow("hundredths") << qint64(1234) << 2 << "1.23s";
    QTest::newRow("hundredths round") << qint64(1236) << 2 << "1.24s";
    // Trailing zeros in the fraction are dropped, so 1.20 becomes 1.2.
    QTest::newRow("hundredths drop zero") << qint64(1200) << 2 << "1.2s";
    QTest::newRow("only hundredths") << qint64(50) << 2 << "0.05s";
    QTest::newRow("above 31 bits") << qint64(2147483648LL) << 1 << "?";
    QTest::newRow("negative") << qint64(-3600000) << 1 << "?";
}

void TestTimeTextConversion::formatDurationTexts()
{
    QFETCH(qint64, ms);
    QFETCH(int, precision);
    QFETCH(QString, text);

    QCOMPARE(formatDuration(milliseconds(ms), precision), text);
}

void TestTimeTextConversion::elapsedClock_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << qint64(0) << "00:00:00";
    // Seconds truncate: 187999 ms is 3 min 7.999 s and shows as 07.
    QTest::newRow("minutes") << qint64(187999) << "00:03:07";
    QTest::newRow("hours") << qint64(359999999) << "99:59:59";
    // Hours widen past two digits instead of wrapping.
    QTest::newRow("three-digit hours") << qint64(360000000) << "100:00:00";
    QTest::newRow("negative") << qint64(-1000) << "?";
}

void TestTimeTextConversion::elapsedClock()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);

    QCOMPARE(formatElapsed(milliseconds(ms)), text);
}

void TestTimeTextConversion::dialogDuration_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected"); // kRefused: no conversion accepts it
    QTest::addColumn<QString>("shown");

    QTest::newRow("seconds") << "90" << qint64(90000) << "1:30.00";
    // A lone number is read packed, as in the timecode form.
    QTest::newRow("packed") << "210" << qint64(130000) << "2:10.00";
    QTest::newRow("packed hours") << "13000" << qint64(5400000) << "1:30:00.00";
    // Unit texts are accepted here, although the timecode form alone refuses them.
    QTest::newRow("units") << "3m30" << qint64(210000) << "3:30.00";
    QTest::newRow("units with s") << "3m30s" << qint64(210000) << "3:30.00";
    QTest::newRow("clock") << "1:30.5" << qint64(90500) << "1:30.50";
    // ".123" is accepted here as 123 ms although the timecode form refuses it, and shown through
    // that form it becomes "0.12".
    QTest::newRow("three decimals") << ".123" << qint64(123) << "0.12";
    QTest::newRow("empty") << "" << qint64(0) << "0.00";
    QTest::newRow("words") << "abc" << kRefused << "";
    QTest::newRow("am/pm") << "1:30pm" << kRefused << "";
    QTest::newRow("space") << "30 s" << kRefused << "";
    // A sign is refused.
    QTest::newRow("negative") << "-5" << kRefused << "";
}

void TestTimeTextConversion::dialogDuration()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    QFETCH(QString, shown);

    const std::optional<milliseconds> value = parseDialogDuration(text);
    QCOMPARE(value.has_value(), expected != kRefused);
    if (!value)
        return;
    QCOMPARE(qint64(value->count()), expected);
    // The field shows every value through its first conversion, the timecode form.
    const QList<std::shared_ptr<MillisecondsTextConversion>> conversions = dialogDurationConversions();
    // Guards the assumption in the comment above: the first entry must really be a
    // TimecodeTextConversion.
    QVERIFY(dynamic_cast<TimecodeTextConversion*>(conversions.first().get()));
    QCOMPARE(conversions.first()->toText(*value), shown);
}

QTEST_GUILESS_MAIN(TestTimeTextConversion)
#include "tst_timetextconversion.moc"
