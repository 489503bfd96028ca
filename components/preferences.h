#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

class VersionedSettings;

// Typed values addressed by a small numeric id, kept in the versioned settings.
// Each entry remembers the type of its current value (what readers get) and the
// type of its default (what is stored). GUI thread only.
class Preferences : public QObject
{
    Q_OBJECT
public:
    explicit Preferences(VersionedSettings& settings, QObject* parent = nullptr);
    // Over the process-wide settings store.
    explicit Preferences(QObject* parent = nullptr);
    ~Preferences() override;

    // Creates or replaces the entry and reads its current value from the settings. The
    // value is stored as the default's type, or as storageType when one is given: a type
    // that any reader can load (a text form of a registered type needs converters both
    // ways), since an unloadable stored value is lost at the store's next write.
    void define(uint id, const QString& key, const QVariant& def);
    void define(uint id, const QString& key, const QVariant& def, int storageType);

    bool contains(uint id) const { return m_entries.contains(id); }
    // Invalid for an unknown id.
    QVariant value(uint id) const;
    QString key(uint id) const;
    QVariant defaultValue(uint id) const;
    VersionedSettings& settings() const { return *m_settings; }

    // Registers the stream operators and comparators of the container types that
    // preferences hold (QList<int>); safe to call repeatedly.
    static void registerValueTypes();
    // Equality that also holds for registered value types without a QVariant comparator.
    static bool sameValue(const QVariant& a, const QVariant& b);

public slots:
    // Stores and announces a changed value; an equal value, an unknown id or a value
    // that cannot be converted to the default's type and the stored type changes nothing.
    void setValue(uint id, const QVariant& value);
    virtual void write(uint id, const QVariant& value);
    // The stored value converted to the entry's type; the default when absent or mistyped.
    virtual QVariant read(uint id, const QVariant& def);

signals:
    void valueChanged(uint id, const QVariant& value);
    void enabledChanged(uint id, bool enabled);

private:
    struct Entry
    {
        QString key;
        QVariant value;
        QVariant def;
        int valueType = QMetaType::UnknownType;
        int storageType = QMetaType::UnknownType;
    };

    static bool convertTo(QVariant& v, int type);

    QMap<uint, Entry> m_entries;
    VersionedSettings* m_settings;
};
