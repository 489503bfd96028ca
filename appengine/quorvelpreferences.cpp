/*
 * Stores the recorder's preferences through the Preferences base. defineAll gives each id a
 * settings key and a default, and the typed getters convert the stored QVariant back. The universe
 * list and the record conditions are kept in the store as text, through QMetaType converters that
 * are registered once per process before any definition. A list becomes comma-separated numbers
 * and a condition becomes compact JSON, and both are parsed back on read. setProtocol, sacnCid and
 * toggleTheme write through setValue.
 */
#include "quorvelpreferences.h"

#include <QJsonDocument>
#include <QStringList>

namespace {

// Example: {1, 3} gives "1, 3", and an empty list gives an empty string.
QString universesText(const QList<int>& indexes)
{
    QStringList numbers;
    for (int index : indexes)
        numbers.append(QString::number(index));
    return numbers.join(QStringLiteral(", "));
}

QList<int> universesFromText(const QString& text)
{
    QList<int> indexes;
    // Each piece is trimmed and empty pieces are skipped. Non-numbers and indexes outside 0 to
    // kUniverseCount - 1 are dropped, so " 1, x, 3,," gives {1, 3}.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int index = part.trimmed().toInt(&ok);
        if (ok && index >= 0 && index < kUniverseCount)
            indexes.append(index);
    }
    return indexes;
}

template <typename Condition> QString conditionText(const Condition& condition)
{
    // The text is the compact JSON of the condition's toJsonObject().
    return QString::fromUtf8(QJsonDocument(condition.toJsonObject()).toJson(QJsonDocument::Compact));
}

template <typename Condition> Condition conditionFromText(const QString& text)
{
    Condition condition;
    // The result of fromJson is not checked: the condition comes back as fromJson leaves a
    // default-constructed one.
    condition.fromJson(text.toUtf8());
    return condition;
}

void registerPreferenceTypes()
{
    // A function-local static initialised by a lambda runs once per process, however many
    // instances and constructors call this.
    static const bool once = [] {
        registerConditionMetaTypes();
        // Lets setValue recognise an unchanged condition.
        QMetaType::registerEqualsComparator<StartRecordCondition>();
        QMetaType::registerEqualsComparator<StopRecordCondition>();
        // The universes and conditions are stored as text: a value of a registered type is
        // lost when the store is parsed before the type is registered (at start-up, or by
        // the crash reporter, which knows none of them), and the store's next write then
        // replaces it with nothing.
        QMetaType::registerConverter<QList<int>, QString>(&universesText);
        QMetaType::registerConverter<QString, QList<int>>(&universesFromText);
        QMetaType::registerConverter<StartRecordCondition, QString>(&conditionText<StartRecordCondition>);
        QMetaType::registerConverter<QString, StartRecordCondition>(&conditionFromText<StartRecordCondition>);
        QMetaType::registerConverter<StopRecordCondition, QString>(&conditionText<StopRecordCondition>);
        QMetaType::registerConverter<QString, StopRecordCondition>(&conditionFromText<StopRecordCondition>);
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
    // The default start condition starts immediately.
    start.setImmediately();
    define(Theme, QStringLiteral("Preference/System/Theme"), QStringLiteral("dark"));
    define(InterfaceMac, QStringLiteral("Preference/Network/InterfaceMac"),
           QVariant::fromValue(kNoInterface));
    define(Protocol, QStringLiteral("Preference/Configuration/Protocol"), 0);
    // The trailing QMetaType::QString goes with the text converters registered above. Reading back
    // uses value<QList<int>>(), which parses stored text through universesFromText.
    define(UniverseNumbers, QStringLiteral("Preference/Configuration/UniverseNumbers"),
           QVariant::fromValue(QList<int>()), QMetaType::QString);
    define(StartCondition, QStringLiteral("Preference/Configuration/StartCondition"),
           QVariant::fromValue(start), QMetaType::QString);
    define(StopCondition, QStringLiteral("Preference/Configuration/StopCondition"),
           QVariant::fromValue(StopRecordCondition()), QMetaType::QString);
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

DmxProtocol QuorvelPreferences::protocol() const
{
    const int code = value(Protocol).toInt();
    // A stored number that matches none of the three listed protocols, 99 for example, gives None.
    for (DmxProtocol known : {DmxProtocol::ArtNet, DmxProtocol::Sacn, DmxProtocol::Random}) {
        if (code == int(known))
            return known;
    }
    return DmxProtocol::None;
}

void QuorvelPreferences::setProtocol(DmxProtocol protocol)
{
    setValue(Protocol, int(protocol));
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
    // An empty or unparsable stored string makes a null QUuid. A new one is then created and
    // saved, so later calls read that same value back.
    QUuid cid(value(SacnCid).toString());
    if (cid.isNull()) {
        cid = QUuid::createUuid();
        setValue(SacnCid, cid.toString());
    }
    return cid;
}

QString QuorvelPreferences::toggledTheme(const QString& theme)
{
    // Any theme other than "light", including an empty or unknown one, toggles to "light".
    return theme == QLatin1String("light") ? QStringLiteral("dark") : QStringLiteral("light");
}

void QuorvelPreferences::toggleTheme()
{
    setValue(Theme, toggledTheme(theme()));
}
