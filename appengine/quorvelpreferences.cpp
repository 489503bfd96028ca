#include "quorvelpreferences.h"

namespace {

void registerPreferenceTypes()
{
    static const bool once = [] {
        registerConditionMetaTypes();
        // Lets setValue recognise an unchanged condition.
        QMetaType::registerEqualsComparator<StartRecordCondition>();
        QMetaType::registerEqualsComparator<StopRecordCondition>();
        return true;
    }();
    Q_UNUSED(once)
}

} // namespace

QuorvelPreferences::QuorvelPreferences(VersionedSettings& settings, QObject* parent)
    : Preferences(settings, parent)
{
    defineAll();
}

QuorvelPreferences::QuorvelPreferences(QObject* parent) : Preferences(parent)
{
    defineAll();
}

void QuorvelPreferences::defineAll()
{
    registerPreferenceTypes();
    StartRecordCondition start;
    start.setImmediately();
    define(Theme, QStringLiteral("Preference/System/Theme"), QStringLiteral("dark"));
    define(InterfaceMac, QStringLiteral("Preference/Network/InterfaceMac"),
           QVariant::fromValue(kNoInterface));
    define(Protocol, QStringLiteral("Preference/Configuration/Protocol"), 0);
    define(UniverseNumbers, QStringLiteral("Preference/Configuration/UniverseNumbers"),
           QVariant::fromValue(QList<int>()));
    define(StartCondition, QStringLiteral("Preference/Configuration/StartCondition"),
           QVariant::fromValue(start));
    define(StopCondition, QStringLiteral("Preference/Configuration/StopCondition"),
           QVariant::fromValue(StopRecordCondition()));
    define(SacnCid, QStringLiteral("Preference/Network/SacnCid"), QString());
}

QString QuorvelPreferences::theme() const
{
    return value(Theme).toString();
}

quint64 QuorvelPreferences::interfaceMac() const
{
    return value(InterfaceMac).toULongLong();
}

int QuorvelPreferences::protocol() const
{
    return value(Protocol).toInt();
}

QList<int> QuorvelPreferences::universeNumbers() const
{
    return value(UniverseNumbers).value<QList<int>>();
}

StartRecordCondition QuorvelPreferences::startCondition() const
{
    return value(StartCondition).value<StartRecordCondition>();
}

StopRecordCondition QuorvelPreferences::stopCondition() const
{
    return value(StopCondition).value<StopRecordCondition>();
}

QUuid QuorvelPreferences::sacnCid()
{
    QUuid cid(value(SacnCid).toString());
    if (cid.isNull()) {
        cid = QUuid::createUuid();
        setValue(SacnCid, cid.toString());
    }
    return cid;
}

QString QuorvelPreferences::toggledTheme(const QString& theme)
{
    return theme == QLatin1String("light") ? QStringLiteral("dark") : QStringLiteral("light");
}

void QuorvelPreferences::toggleTheme()
{
    setValue(Theme, toggledTheme(theme()));
}
