/*
 * Implements the start and stop conditions of a recording: each is tested against every received
 * DMX frame, compared for equality, and kept as one JSON object that also travels through
 * QDataStream as a byte array. Reading runs fromJson, then kindFromText, then the virtual
 * readKind, where the start variant folds stop-only kinds to Immediately and the stop variant adds
 * its timeout. Writing runs toJsonObject and then the virtual writeExtra. A stop condition's time
 * limit counts only after arm(); its evaluate then tests the steady-clock deadline before the
 * channel comparison.
 */
#include "recordconditions.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace {
// Lower-cases and then drops every character outside a to z, so "Channel Value", "channel_value"
// and "CHANNELVALUE" all become "channelvalue"; digits are dropped as well.
QString normalised(const QString& text)
{
    // Built once and reused by every call.
    static const QRegularExpression notLetters(QStringLiteral("[^a-z]"));
    return text.toLower().remove(notLetters);
}

// Any text that normalises to no known name, including an empty or missing "trigger", reads as
// Immediately.
ConditionType kindFromText(const QString& text)
{
    const QString n = normalised(text);
    if (n == QLatin1String("channelvalue"))
        return ConditionType::ChannelValue;
    if (n == QLatin1String("aftertime"))
        return ConditionType::AfterTime;
    if (n == QLatin1String("waitinguserstop"))
        return ConditionType::WaitingUserStop;
    return ConditionType::Immediately;
}

// Unknown or missing operator text reads as GreaterThan, the same as the member's default.
ChannelValueOperator operatorFromText(const QString& text)
{
    const QString n = normalised(text);
    if (n == QLatin1String("equalto"))
        return ChannelValueOperator::EqualTo;
    if (n == QLatin1String("lessthan"))
        return ChannelValueOperator::LessThan;
    return ChannelValueOperator::GreaterThan;
}

// A missing or non-numeric value reads as 0, and anything outside 0 to max is clamped, so a
// universe of -5 reads as 0 and 70000 as 0xFFFF.
template <typename T> T clampedInt(const QJsonValue& v, qint64 max)
{
    const qint64 n = v.toVariant().toLongLong();
    return static_cast<T>(std::clamp<qint64>(n, 0, max));
}
} // namespace

// These names are the ones kindFromText reads back after normalising; the return after the switch
// covers a value outside the enumerators.
QString AbstractRecordCondition::kindText(ConditionType kind)
{
    switch (kind) {
    case ConditionType::Immediately:
        return QStringLiteral("Immediately");
    case ConditionType::WaitingUserStop:
        return QStringLiteral("WaitingUserStop");
    case ConditionType::ChannelValue:
        return QStringLiteral("ChannelValue");
    case ConditionType::AfterTime:
        return QStringLiteral("AfterTime");
    }
    return QStringLiteral("Immediately");
}

QString AbstractRecordCondition::operatorText(ChannelValueOperator op)
{
    switch (op) {
    case ChannelValueOperator::EqualTo:
        return QStringLiteral("EqualTo");
    case ChannelValueOperator::GreaterThan:
        return QStringLiteral("GreaterThan");
    case ChannelValueOperator::LessThan:
        return QStringLiteral("LessThan");
    }
    return QStringLiteral("GreaterThan");
}

// Switches the kind to ChannelValue whatever it was before; on a stop condition the duration is
// left as it is.
void AbstractRecordCondition::setChannelValue(UniverseIndex universe, quint16 channel, quint8 value,
                                              ChannelValueOperator op)
{
    m_kind = ConditionType::ChannelValue;
    m_universe = universe;
    m_channel = channel;
    m_value = value;
    m_operator = op;
}

bool AbstractRecordCondition::channelMatches(UniverseIndex universe, const quint8* values,
                                             quint32 count) const
{
    // m_channel is 0-based: with m_channel 511 and a frame of count 512 the last value is read,
    // while a frame of 24 values fails for any channel of 24 or more. The default channel 0xFFFF
    // never matches.
    if (universe != m_universe)
        return false;
    // The channel is read only inside the frame that was delivered.
    if (m_channel >= count || m_channel >= kDmxChannels || !values)
        return false;
    const quint8 v = values[m_channel];
    // The comparisons are strict: with m_value 255 GreaterThan can never hold, and with 0 LessThan
    // never can.
    switch (m_operator) {
    case ChannelValueOperator::EqualTo:
        return v == m_value;
    case ChannelValueOperator::GreaterThan:
        return v > m_value;
    case ChannelValueOperator::LessThan:
        return v < m_value;
    }
    return false;
}

bool AbstractRecordCondition::evaluate(UniverseIndex universe, const quint8* values, quint32 count)
{
    // Immediately is true on any frame, even one without values; WaitingUserStop and AfterTime are
    // always false here, since only the stop variant adds a deadline.
    if (m_kind == ConditionType::Immediately)
        return true;
    if (m_kind != ConditionType::ChannelValue)
        return false;
    return channelMatches(universe, values, count);
}

bool AbstractRecordCondition::equalBase(const AbstractRecordCondition& o) const
{
    // The channel fields are compared even when the kind is not ChannelValue, so two Immediately
    // conditions with different leftover channel settings compare unequal.
    return m_kind == o.m_kind && m_universe == o.m_universe && m_channel == o.m_channel &&
           m_value == o.m_value && m_operator == o.m_operator;
}

QJsonObject AbstractRecordCondition::toJsonObject() const
{
    QJsonObject obj;
    obj.insert(QStringLiteral("trigger"), kindText(m_kind));
    // Channel data is written only for ChannelValue. An example object:
    // {"trigger":"ChannelValue","channelTriggerData":{"universe":1,"channelId":0,"value":128,"op":"GreaterThan"}}.
    if (m_kind == ConditionType::ChannelValue) {
        QJsonObject data;
        data.insert(QStringLiteral("universe"), m_universe);
        data.insert(QStringLiteral("channelId"), m_channel);
        data.insert(QStringLiteral("value"), m_value);
        data.insert(QStringLiteral("op"), operatorText(m_operator));
        obj.insert(QStringLiteral("channelTriggerData"), data);
    }
    // Runs last, so a subclass adds its keys beside the ones already written.
    writeExtra(obj);
    return obj;
}

QByteArray AbstractRecordCondition::toJson() const
{
    return QJsonDocument(toJsonObject()).toJson();
}

void AbstractRecordCondition::fromJson(const QByteArray& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return;
    const QJsonObject obj = doc.object();
    // A valid object with no known trigger still resets the kind to Immediately; only input that
    // is not an object leaves the condition unchanged.
    readKind(kindFromText(obj.value(QStringLiteral("trigger")).toString()), obj);
}

void AbstractRecordCondition::readKind(ConditionType kind, const QJsonObject& obj)
{
    m_kind = kind;
    // For other kinds the channel fields keep their previous values. A missing channelTriggerData
    // reads as an empty object, so each number reads 0 and the operator reads as GreaterThan.
    if (kind == ConditionType::ChannelValue) {
        const QJsonObject data = obj.value(QStringLiteral("channelTriggerData")).toObject();
        m_universe = clampedInt<UniverseIndex>(data.value(QStringLiteral("universe")), 0xFFFF);
        m_channel = clampedInt<quint16>(data.value(QStringLiteral("channelId")), 0xFFFF);
        m_value = clampedInt<quint8>(data.value(QStringLiteral("value")), 255);
        m_operator = operatorFromText(data.value(QStringLiteral("op")).toString());
    }
}

void StartRecordCondition::readKind(ConditionType kind, const QJsonObject& obj)
{
    // Stop-only kinds have no meaning for a start: they read as Immediately.
    if (kind == ConditionType::WaitingUserStop || kind == ConditionType::AfterTime)
        kind = ConditionType::Immediately;
    AbstractRecordCondition::readKind(kind, obj);
}

// A default stop waits for the user; m_duration already starts at the maximum.
StopRecordCondition::StopRecordCondition()
{
    m_kind = ConditionType::WaitingUserStop;
}

void StopRecordCondition::setWaitingUserStop()
{
    m_kind = ConditionType::WaitingUserStop;
    // Resets the duration, so a limit from an earlier setAfterTime does not linger.
    m_duration = kMaximumRecordingMs;
}

void StopRecordCondition::setAfterTime(qint64 ms)
{
    m_kind = ConditionType::AfterTime;
    // A negative time becomes 0, and anything above the maximum is cut to it, so 3600000 becomes
    // 1800000.
    m_duration = std::clamp<qint64>(ms, 0, kMaximumRecordingMs);
}

void StopRecordCondition::setTimeLimit(qint64 ms)
{
    m_duration = std::clamp<qint64>(ms, 0, kMaximumRecordingMs);
}

void StopRecordCondition::arm()
{
    arm(steadyNowNs());
}

void StopRecordCondition::arm(qint64 nowNs)
{
    // Both deadlines are fixed from m_duration at this moment, so a later setTimeLimit does not
    // move them until arm is called again. At the maximum of 1800000 ms the steady deadline is
    // nowNs plus 1.8e12 ns. m_maxLengthReached is not cleared here.
    m_deadline = QDateTime::currentDateTime().addMSecs(m_duration);
    m_steadyDeadline = nowNs + m_duration * 1000000;
    m_armed = true;
}

bool StopRecordCondition::deadlineReached(qint64 nowNs)
{
    // The deadline is inclusive: nowNs equal to m_steadyDeadline already counts. An unarmed
    // condition never reaches it, and once set the flag stays until setMaxLengthReached(false).
    if (!m_armed || nowNs < m_steadyDeadline)
        return false;
    m_maxLengthReached = true;
    return true;
}

bool StopRecordCondition::evaluate(UniverseIndex universe, const quint8* values, quint32 count)
{
    // The time limit holds for every kind, including WaitingUserStop and ChannelValue, and is
    // tested before the frame is looked at.
    if (deadlineReached(steadyNowNs()))
        return true;
    return AbstractRecordCondition::evaluate(universe, values, count);
}

bool StopRecordCondition::operator==(const StopRecordCondition& o) const
{
    // The armed state, the deadlines and the flag are not compared, so an armed condition equals
    // its unarmed copy.
    return equalBase(o) && m_duration == o.m_duration;
}

void StopRecordCondition::writeExtra(QJsonObject& obj) const
{
    // Only AfterTime stores its timeout, so a limit set with setTimeLimit on another kind is not
    // kept in the JSON.
    if (m_kind == ConditionType::AfterTime) {
        QJsonObject data;
        data.insert(QStringLiteral("timeout"), m_duration);
        obj.insert(QStringLiteral("timeTriggerData"), data);
    }
}

void StopRecordCondition::readKind(ConditionType kind, const QJsonObject& obj)
{
    AbstractRecordCondition::readKind(kind, obj);
    // The duration is reset first, so a kind without timeTriggerData never keeps an earlier limit;
    // for AfterTime a missing timeout reads as 0.
    m_duration = kMaximumRecordingMs;
    if (kind == ConditionType::AfterTime) {
        const QJsonObject data = obj.value(QStringLiteral("timeTriggerData")).toObject();
        m_duration = clampedInt<qint64>(data.value(QStringLiteral("timeout")), kMaximumRecordingMs);
    }
}

QDataStream& operator<<(QDataStream& out, const StartRecordCondition& c)
{
    // The stream form is the JSON text as a QByteArray, so it shares the settings' format and the
    // lenient reading.
    return out << c.toJson();
}

QDataStream& operator>>(QDataStream& in, StartRecordCondition& c)
{
    QByteArray json;
    in >> json;
    // If the bytes hold no JSON object, c stays as it was.
    c.fromJson(json);
    return in;
}

QDataStream& operator<<(QDataStream& out, const StopRecordCondition& c)
{
    return out << c.toJson();
}

QDataStream& operator>>(QDataStream& in, StopRecordCondition& c)
{
    QByteArray json;
    in >> json;
    c.fromJson(json);
    return in;
}

void registerConditionMetaTypes()
{
    // The function-local static runs the lambda exactly once, even when the first calls come from
    // several threads at the same time.
    static const int once = [] {
        qRegisterMetaType<StartRecordCondition>("StartRecordCondition");
        qRegisterMetaType<StopRecordCondition>("StopRecordCondition");
        qRegisterMetaTypeStreamOperators<StartRecordCondition>("StartRecordCondition");
        qRegisterMetaTypeStreamOperators<StopRecordCondition>("StopRecordCondition");
        return 0;
    }();
    Q_UNUSED(once)
}
