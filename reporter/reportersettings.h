#pragma once

#include <QString>
#include <QVariant>

class VersionedSettings;

// The reporter's values, kept in a store of its own. The crashed program's store is only
// read: mail delivery is configured there, and earlier reporters kept their values there.
// Writing it would rewrite the whole file and lose every value of a type this program
// cannot load. A small value type over stores that outlive it. GUI thread.
class ReporterSettings
{
public:
    // program may be null when the crashed program is not known.
    explicit ReporterSettings(VersionedSettings& own, VersionedSettings* program = nullptr);

    // The reporter's own value, else the crashed program's, else def.
    QVariant value(const QString& key, const QVariant& def = {}) const;
    // Into the reporter's own store only.
    void setValue(const QString& key, const QVariant& value) const;

    // The application name under which the reporter keeps its own store for a program.
    static QString applicationNameFor(const QString& programName);

private:
    VersionedSettings* m_own;
    VersionedSettings* m_program;
};
