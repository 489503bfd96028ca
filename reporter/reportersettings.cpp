#include "reportersettings.h"

#include "versionedsettings.h"

ReporterSettings::ReporterSettings(VersionedSettings& own, VersionedSettings* program)
    : m_own(&own), m_program(program)
{
}

QVariant ReporterSettings::value(const QString& key, const QVariant& def) const
{
    QVariant v = m_own->value(key);
    if (!v.isValid() && m_program)
        v = m_program->value(key);
    return v.isValid() ? v : def;
}

void ReporterSettings::setValue(const QString& key, const QVariant& value) const
{
    m_own->setValue(key, value);
}

QString ReporterSettings::applicationNameFor(const QString& programName)
{
    return programName + QStringLiteral("CrashReporter");
}
