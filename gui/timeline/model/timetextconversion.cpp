#include "timetextconversion.h"

#include <algorithm>
#include <limits>

using std::chrono::milliseconds;

namespace {

constexpr qint64 kMaxShown = std::numeric_limits<qint32>::max();
constexpr qint64 kMaxMs = std::numeric_limits<qint64>::max();

bool isShowable(milliseconds ms)
{
    return ms.count() >= 0 && ms.count() <= kMaxShown;
}

QString unshowable()
{
    return QStringLiteral("?");
}

QString padded(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// PCRE's "$" also matches before a final newline; the whole text has to match.
QRegularExpressionMatch wholeMatch(const QRegularExpression& pattern, const QString& text)
{
    QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch() || match.capturedLength(0) != text.size())
        return QRegularExpressionMatch();
    return match;
}

// Timecode groups are unsigned 32-bit; a number that does not fit reads as 0.
qint64 readUnsigned(const QString& digits)
{
    bool ok = false;
    const uint value = digits.toUInt(&ok);
    return ok ? qint64(value) : 0;
}

// Sums decimal unit values ("1.5" hours) exactly, so that 1.005s is 1005 ms and not the
// 1004 that binary floating point would truncate to. Fraction digits beyond the 15th
// (below 4e-9 ms) are dropped.
class ExactMilliseconds
{
public:
    // unitMs is a whole number of seconds in milliseconds: 1000, 60000 or 3600000.
    void add(const QString& value, qint64 unitMs)
    {
        if (value.isEmpty() || m_saturated)
            return;
        const int dot = value.indexOf(QLatin1Char('.'));
        const QString whole = dot < 0 ? value : value.left(dot);
        const QString fraction = dot < 0 ? QString() : value.mid(dot + 1);

        if (!whole.isEmpty()) {
            bool ok = false;
            const qint64 units = whole.toLongLong(&ok);
            if (!ok || units > (kMaxMs - m_whole) / unitMs) {
                m_saturated = true;
                return;
            }
            m_whole += units * unitMs;
        }

        // fraction15 < 1e15 and unitMs / 1000 <= 3600, so the product stays below 3.6e18.
        const qint64 fraction15 =
            fraction.leftJustified(kFractionDigits, QLatin1Char('0'), true).toLongLong();
        const qint64 scaled = fraction15 * (unitMs / 1000);
        addWhole(scaled / kPicoPerMs);
        m_pico += scaled % kPicoPerMs;
    }

    milliseconds result()
    {
        addWhole(m_pico / kPicoPerMs);
        m_pico %= kPicoPerMs;
        return milliseconds(m_saturated ? kMaxMs : m_whole);
    }

private:
    static constexpr int kFractionDigits = 15;
    // A 15-digit fraction of one second is in units of 1e-15 s, which are 1e-12 ms.
    static constexpr qint64 kPicoPerMs = 1000000000000LL;

    void addWhole(qint64 ms)
    {
        if (ms > kMaxMs - m_whole)
            m_saturated = true;
        else
            m_whole += ms;
    }

    qint64 m_whole = 0;
    qint64 m_pico = 0;
    bool m_saturated = false;
};

QRegularExpression timecodePattern(int decimals, bool twelveHour)
{
    const QString fraction =
        decimals != 0 ? QStringLiteral("(?:\\.(?<f>\\d{1,%1})?)?").arg(decimals) : QString();
    const QString marker = twelveHour ? QStringLiteral("(?<ap>[AaPp][Mm]?)?") : QString();
    return QRegularExpression(
        QStringLiteral("^(?:(?<a>\\d+):)?(?:(?<b>\\d+):)?(?:(?<s>\\d*)%1)?%2$").arg(fraction, marker));
}

} // namespace

MillisecondsTextConversion::MillisecondsTextConversion(QObject* parent) : QObject(parent)
{
    registerTimeMetaTypes();
}

HourMinuteSecondTextConversion::HourMinuteSecondTextConversion(QObject* parent)
    : MillisecondsTextConversion(parent),
      m_pattern(QStringLiteral(R"(^((?<h>\d*(?:\.(?:\d*))?)h)?((?<m>\d*(?:\.(?:\d*))?)m)?)"
                               R"(((?<s>\d*(?:\.(?:\d*))?)s?)$)"))
{
}

bool HourMinuteSecondTextConversion::accepts(const QString& text) const
{
    return wholeMatch(m_pattern, text).hasMatch();
}

std::optional<milliseconds> HourMinuteSecondTextConversion::fromText(const QString& text) const
{
    const QRegularExpressionMatch match = wholeMatch(m_pattern, text);
    if (!match.hasMatch())
        return std::nullopt;
    ExactMilliseconds total;
    total.add(match.captured(QStringLiteral("h")), 3600000);
    total.add(match.captured(QStringLiteral("m")), 60000);
    total.add(match.captured(QStringLiteral("s")), 1000);
    return total.result();
}

QString HourMinuteSecondTextConversion::toText(milliseconds ms) const
{
    return formatClock(ms, m_decimals, false, true);
}

TimecodeTextConversion::TimecodeTextConversion(int decimals, int framesPerSecond, bool framesMode,
                                               bool packedDigits, bool twelveHour, QObject* parent)
    : MillisecondsTextConversion(parent), m_pattern(timecodePattern(std::max(0, decimals), twelveHour)),
      m_decimals(std::max(0, decimals)),
      // A frame number is divided by the rate.
      m_framesPerSecond(std::max(1, framesPerSecond)), m_framesMode(framesMode), m_packedDigits(packedDigits),
      m_twelveHour(twelveHour)
{
}

QRegularExpressionMatch TimecodeTextConversion::acceptedMatch(const QString& text) const
{
    const QRegularExpressionMatch match = wholeMatch(m_pattern, text);
    if (match.hasMatch() && m_twelveHour && !match.captured(QStringLiteral("ap")).isEmpty() &&
        !match.captured(QStringLiteral("b")).isEmpty()) {
        const qint64 hours = readUnsigned(match.captured(QStringLiteral("a")));
        if (hours < 1 || hours > 12)
            return QRegularExpressionMatch();
    }
    return match;
}

bool TimecodeTextConversion::accepts(const QString& text) const
{
    return acceptedMatch(text).hasMatch();
}

std::optional<milliseconds> TimecodeTextConversion::fromText(const QString& text) const
{
    const QRegularExpressionMatch match = acceptedMatch(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString a = match.captured(QStringLiteral("a"));
    const QString b = match.captured(QStringLiteral("b"));
    const QString s = match.captured(QStringLiteral("s"));
    const QString f = match.captured(QStringLiteral("f"));
    const QString ap = match.captured(QStringLiteral("ap"));

    // Every group is at most 2^32 - 1, so none of the sums below can overflow 64 bits.
    qint64 totalMinutes = 0;
    if (!b.isEmpty()) {
        qint64 hours = readUnsigned(a);
        // The marker only counts with hours, minutes and seconds all given.
        if (!ap.isEmpty()) {
            if (ap.at(0).toLower() == QLatin1Char('a')) {
                if (hours == 12)
                    hours = 0;
            } else if (hours < 12) {
                hours += 12;
            }
        }
        totalMinutes = hours * 60 + readUnsigned(b);
    } else {
        totalMinutes = readUnsigned(a);
    }
    qint64 ms = totalMinutes * 60000;

    if (!s.isEmpty()) {
        const qint64 n = readUnsigned(s);
        if (m_packedDigits && a.isEmpty() && b.isEmpty() && n >= 100)
            ms += (n % 100) * 1000 + (n % 10000) / 100 * 60000 + n / 10000 * 3600000;
        else
            ms += n * 1000;
    }

    if (!f.isEmpty()) {
        if (m_framesMode)
            ms += std::min(readUnsigned(f), qint64(m_framesPerSecond - 1)) * 1000 / m_framesPerSecond;
        else
            ms += f.leftJustified(3, QLatin1Char('0'), true).toInt();
    }
    return milliseconds(ms);
}

QString TimecodeTextConversion::toText(milliseconds ms) const
{
    if (m_framesMode)
        return formatClock(ms, m_framesPerSecond, true, false);
    return formatClock(ms, m_decimals, false, true);
}

QString formatClock(milliseconds ms, int precision, bool framesMode, bool compact)
{
    if (!isShowable(ms))
        return unshowable();
    const qint64 value = ms.count();
    const qint64 secs = value / 1000;
    const qint64 hours = secs / 3600;
    const qint64 minutes = secs / 60 % 60;
    const qint64 seconds = secs % 60;
    const qint64 rest = value % 1000;

    QString text;
    bool written = false;
    if (hours != 0 || !compact) {
        text += padded(hours, compact ? 1 : 2) + QLatin1Char(':');
        written = true;
    }
    if (minutes != 0 || hours != 0 || !compact) {
        text += padded(minutes, !compact || written ? 2 : 1) + QLatin1Char(':');
        written = true;
    }
    text += padded(seconds, !compact || written ? 2 : 1);

    if (framesMode) {
        // Rounds to the nearest frame, so 999 ms at 25 fps shows frame 25.
        text += QLatin1Char('.') + padded((qint64(precision) * rest + 500) / 1000, 2);
    } else if (precision >= 1 && precision <= 3) {
        static const qint64 divisors[] = {100, 10, 1};
        text += QLatin1Char('.') + padded(rest / divisors[precision - 1], precision);
    }
    return text;
}

QString formatDuration(milliseconds ms, int precision)
{
    if (!isShowable(ms))
        return unshowable();
    precision = std::clamp(precision, 0, 2);
    static const qint64 rounding[] = {500, 50, 5};
    const qint64 value = ms.count() + rounding[precision];
    const qint64 days = value / 86400000;
    const qint64 hours = value % 86400000 / 3600000;
    const qint64 minutes = value % 3600000 / 60000;
    const qint64 seconds = value % 60000 / 1000;
    const qint64 millis = value % 1000;

    QString text;
    if (days != 0)
        text += QString::number(days) + QStringLiteral("d ");
    if (hours != 0)
        text += QString::number(hours) + QStringLiteral("h ");
    if (minutes != 0)
        text += QString::number(minutes) + QStringLiteral("m ");

    const qint64 frac = precision == 1 ? millis / 100 * 100 : precision == 2 ? millis / 10 * 10 : 0;
    if (seconds != 0 || frac != 0) {
        text += QString::number(seconds);
        if (frac != 0) {
            text += QLatin1Char('.') + QString::number(frac / 100);
            if (precision == 2 && frac / 10 % 10 != 0)
                text += QString::number(frac / 10 % 10);
        }
        text += QLatin1Char('s');
    }
    return text.trimmed();
}

QString formatElapsed(milliseconds ms)
{
    if (!isShowable(ms))
        return unshowable();
    const qint64 value = ms.count();
    return QStringLiteral("%1:%2:%3")
        .arg(value / 3600000, 2, 10, QLatin1Char('0'))
        .arg(value / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(value / 1000 % 60, 2, 10, QLatin1Char('0'));
}

QList<std::shared_ptr<MillisecondsTextConversion>> dialogDurationConversions()
{
    // The frame rate is unused outside frames mode.
    return {std::make_shared<TimecodeTextConversion>(2, 25, false, true, false),
            std::make_shared<HourMinuteSecondTextConversion>()};
}

std::optional<milliseconds> parseDialogDuration(const QString& text)
{
    for (const std::shared_ptr<MillisecondsTextConversion>& conversion : dialogDurationConversions()) {
        if (conversion->accepts(text))
            return conversion->fromText(text);
    }
    return std::nullopt;
}
