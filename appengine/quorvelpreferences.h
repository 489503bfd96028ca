#pragma once

#include "dmxtypes.h"
#include "preferences.h"
#include "recordconditions.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QUuid>

// The recorder's preferences: theme, network interface and the settings of the last
// recording. The theme toggle's action lives with the widgets and is registered
// here by id. GUI thread only.
class QuorvelPreferences : public Preferences
{
    Q_OBJECT
public:
    enum Id : uint
    {
        Theme = 0,
        InterfaceMac = 1,
        Protocol = 2,
        UniverseNumbers = 3,
        StartCondition = 4,
        StopCondition = 5,
        SacnCid = 6,
    };

    static constexpr quint64 kNoInterface = ~quint64(0);

    explicit QuorvelPreferences(VersionedSettings& settings, QObject* parent = nullptr);
    // Over the process-wide settings store.
    explicit QuorvelPreferences(QObject* parent = nullptr);

    QString theme() const;
    quint64 interfaceMac() const; // six bytes in the low 48 bits, first byte most significant
    // The settings keep the protocol as its number; one that names no protocol reads as None.
    DmxProtocol protocol() const;
    void setProtocol(DmxProtocol protocol);
    QList<int> universeNumbers() const;
    StartRecordCondition startCondition() const;
    StopRecordCondition stopCondition() const;
    // The component identifier this machine sends sACN with: made once and kept, so that
    // receivers see one source across runs.
    QUuid sacnCid();

    // The action that shows a preference (the theme toggle for Theme); not owned.
    QObject* action(uint id) const { return m_actions.value(id); }
    void setAction(uint id, QObject* action) { m_actions.insert(id, action); }

    // The theme the toggle switches to from the given one.
    static QString toggledTheme(const QString& theme);

public slots:
    // "dark" when the theme was "light", otherwise "light".
    void toggleTheme();

private:
    void defineAll();

    QMap<uint, QPointer<QObject>> m_actions;
};
