#include "preferences.h"

#include "logging.h"
#include "versionedsettings.h"

#include <QDataStream>
#include <QList>

Preferences::Preferences(VersionedSettings& settings, QObject* parent)
    : QObject(parent), m_settings(&settings)
{
    registerValueTypes();
}

Preferences::Preferences(QObject* parent) : Preferences(VersionedSettings::instance(), parent) {}

Preferences::~Preferences() = default;

void Preferences::registerValueTypes()
{
    static const bool once = [] {
        // QSettings needs stream operators to keep a QList<int>, and QVariant
        // compares it only with a registered comparator.
        qRegisterMetaTypeStreamOperators<QList<int>>("QList<int>");
        QMetaType::registerEqualsComparator<QList<int>>();
        return true;
    }();
    Q_UNUSED(once)
}

bool Preferences::sameValue(const QVariant& a, const QVariant& b)
{
    const int type = a.userType();
    if (type != b.userType() || type < QMetaType::User)
        return a == b;
    int result = 0;
    if (QMetaType::equals(a.constData(), b.constData(), type, &result))
        return result == 0;
    // QVariant would compare the raw bytes of the objects; compare the streamed
    // forms instead when the type can be streamed.
    QByteArray left;
    QByteArray right;
    QDataStream leftStream(&left, QIODevice::WriteOnly);
    QDataStream rightStream(&right, QIODevice::WriteOnly);
    if (QMetaType::save(leftStream, type, a.constData()) && QMetaType::save(rightStream, type, b.constData()))
        return left == right;
    return a == b;
}

bool Preferences::convertTo(QVariant& v, int type)
{
    if (v.userType() == type)
        return true;
    if (type == QMetaType::UnknownType)
        return true;
    return v.canConvert(type) && v.convert(type);
}

void Preferences::define(uint id, const QString& key, const QVariant& def)
{
    define(id, key, def, def.userType());
}

void Preferences::define(uint id, const QString& key, const QVariant& def, int storageType)
{
    Entry entry;
    entry.key = key;
    entry.def = def;
    entry.valueType = def.userType();
    entry.storageType = storageType;
    m_entries.insert(id, entry);
    const QVariant current = read(id, def);
    Entry& stored = m_entries[id];
    stored.value = current;
    stored.valueType = current.userType();
}

QVariant Preferences::value(uint id) const
{
    return m_entries.value(id).value;
}

QString Preferences::key(uint id) const
{
    return m_entries.value(id).key;
}

QVariant Preferences::defaultValue(uint id) const
{
    return m_entries.value(id).def;
}

QVariant Preferences::read(uint id, const QVariant& def)
{
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend())
        return def;
    QVariant v = m_settings->value(it->key, def, true);
    if (!convertTo(v, it->valueType)) {
        qCWarning(lcSettings) << "Stored value of" << it->key << "is unreadable; using the default";
        return def;
    }
    return v;
}

void Preferences::write(uint id, const QVariant& value)
{
    const auto it = m_entries.constFind(id);
    if (it == m_entries.cend())
        return;
    QVariant v = value;
    if (!convertTo(v, it->storageType)) {
        qCWarning(lcSettings) << "Not storing" << it->key << ": value of type" << value.typeName();
        return;
    }
    m_settings->setValue(it->key, v);
}

void Preferences::setValue(uint id, const QVariant& value)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    if (sameValue(value, it->value))
        return;
    // A value the store cannot keep would come back as the default next time, and one
    // readers cannot take as the default's type would come back as the default too.
    QVariant storable = value;
    QVariant readable = value;
    if (!convertTo(storable, it->storageType) || !convertTo(readable, it->def.userType())) {
        qCWarning(lcSettings) << "Ignoring" << it->key << ": value of type" << value.typeName();
        return;
    }
    write(id, value);
    Entry& entry = m_entries[id];
    entry.value = value;
    entry.valueType = value.userType();
    emit valueChanged(id, value);
}
