#pragma once

#include "dmxtypes.h"

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>

enum class ConditionType : quint8
{
    Immediately = 0,
    WaitingUserStop = 1,
    ChannelValue = 2,
    AfterTime = 3,
};

enum class ChannelValueOperator : quint8
{
    EqualTo = 0,
    GreaterThan = 1,
    LessThan = 2,
};

// Every recording ends after this long at most.
constexpr qint64 kMaximumRecordingMs = 1800000;

// A start or stop condition: a small polymorphic value type, evaluated by the
// capture's consumer thread for every received frame.
class AbstractRecordCondition
{
public:
    virtual ~AbstractRecordCondition() = default;
    virtual bool evaluate(UniverseIndex universe, const quint8* values, quint32 count);

    void setChannelValue(UniverseIndex universe, quint16 channel, quint8 value, ChannelValueOperator op);

    ConditionType kind() const { return m_kind; }
    UniverseIndex triggerUniverse() const { return m_universe; }
    quint16 triggerChannel() const { return m_channel; } // 0-based
    quint8 triggerValue() const { return m_value; }
    ChannelValueOperator valueOperator() const { return m_operator; }

    // The JSON form that the settings keep (one object).
    QJsonObject toJsonObject() const;
    QByteArray toJson() const;
    // Lenient reading; a text that holds no JSON object leaves the condition unchanged.
    void fromJson(const QByteArray& json);

    static QString kindText(ConditionType kind);
    static QString operatorText(ChannelValueOperator op);

protected:
    AbstractRecordCondition() = default;
    AbstractRecordCondition(const AbstractRecordCondition&) = default;
    AbstractRecordCondition& operator=(const AbstractRecordCondition&) = default;

    bool channelMatches(UniverseIndex universe, const quint8* values, quint32 count) const;
    bool equalBase(const AbstractRecordCondition& o) const;
    virtual void writeExtra(QJsonObject&) const {}
    // Called after the kind was read; obj is the whole stored object.
    virtual void readKind(ConditionType kind, const QJsonObject& obj);

    ConditionType m_kind = ConditionType::Immediately;
    UniverseIndex m_universe = 0xFFFF;
    quint16 m_channel = 0xFFFF;
    quint8 m_value = 255;
    ChannelValueOperator m_operator = ChannelValueOperator::GreaterThan;
};

class StartRecordCondition : public AbstractRecordCondition
{
public:
    StartRecordCondition() = default;
    void setImmediately() { m_kind = ConditionType::Immediately; }
    bool operator==(const StartRecordCondition& o) const { return equalBase(o); }
    bool operator!=(const StartRecordCondition& o) const { return !(*this == o); }

protected:
    void readKind(ConditionType kind, const QJsonObject& obj) override;
};

class StopRecordCondition : public AbstractRecordCondition
{
public:
    StopRecordCondition();

    // True once the deadline has passed (then maxLengthReached is set), else as the kind decides.
    bool evaluate(UniverseIndex universe, const quint8* values, quint32 count) override;

    void setWaitingUserStop();
    void setAfterTime(qint64 ms);
    // Caps the time limit without changing the kind (at most 30 minutes).
    void setTimeLimit(qint64 ms);

    // Consumer thread, when the recording starts. The deadline runs on the steady
    // clock, so a change of the system clock neither ends nor extends a recording;
    // the wall-clock deadline is kept for display.
    void arm();
    void arm(qint64 steadyNowNs);
    bool isArmed() const { return m_armed; }
    // Steady-clock nanoseconds at which the recording must end (valid when armed).
    qint64 steadyDeadlineNs() const { return m_steadyDeadline; }
    // True when the deadline has passed at steady time nowNs; sets maxLengthReached.
    bool deadlineReached(qint64 nowNs);

    qint64 duration() const { return m_duration; }
    QDateTime deadline() const { return m_deadline; }
    bool maxLengthReached() const { return m_maxLengthReached; }
    void setMaxLengthReached(bool reached) { m_maxLengthReached = reached; }

    bool operator==(const StopRecordCondition& o) const;
    bool operator!=(const StopRecordCondition& o) const { return !(*this == o); }

protected:
    void writeExtra(QJsonObject& obj) const override;
    void readKind(ConditionType kind, const QJsonObject& obj) override;

private:
    qint64 m_duration = kMaximumRecordingMs;
    QDateTime m_deadline;
    qint64 m_steadyDeadline = 0;
    bool m_armed = false;
    bool m_maxLengthReached = false;
};

QDataStream& operator<<(QDataStream& out, const StartRecordCondition& c);
QDataStream& operator>>(QDataStream& in, StartRecordCondition& c);
QDataStream& operator<<(QDataStream& out, const StopRecordCondition& c);
QDataStream& operator>>(QDataStream& in, StopRecordCondition& c);

Q_DECLARE_METATYPE(StartRecordCondition)
Q_DECLARE_METATYPE(StopRecordCondition)

// Registers "StartRecordCondition" and "StopRecordCondition" with their stream
// operators; safe to call repeatedly from any thread.
void registerConditionMetaTypes();
