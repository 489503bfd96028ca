/*
 * Turns version text into VersionNumber, formats it back and builds the number used to order
 * versions. parse accepts only the strict pattern, reduces major, minor and patch modulo 256, and
 * rejects build numbers above 63; current prefers the application object's version and falls back
 * to the build's. orderKey re-ranks the build type so a plain unsigned comparison gives version
 * order.
 */
#include "versionnumber.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#ifndef QUORVEL_VERSION
// With no version defined by the build this text parses to the null version, so a program whose
// application version does not parse either has no version group in the settings.
#define QUORVEL_VERSION "0.0.0"
#endif

namespace {

// Numbers are kept modulo 256; reduce digit by digit so long texts cannot overflow.
quint8 byteModulo(const QStringRef& digits)
{
    unsigned value = 0;
    for (const QChar c : digits)
        value = (value * 10 + unsigned(c.digitValue())) % 256;
    return quint8(value);
}

} // namespace

VersionNumber VersionNumber::parse(const QString& text)
{
    // Only ASCII digits count; \d would also accept other scripts' digits.
    static const QRegularExpression pattern(
        QStringLiteral("\\A([0-9]+)\\.([0-9]+)(?:\\.([0-9]+))?(?:[ .](RC|BETA|DEBUG)([0-9]+))?\\z"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return {};

    BuildType type = Release;
    quint8 build = 0;
    if (m.capturedLength(4) > 0) {
        const QString word = m.captured(4);
        // The pattern allows only these three words, so anything that is neither RC nor BETA is
        // DEBUG.
        type = word == QLatin1String("RC") ? ReleaseCandidate : word == QLatin1String("BETA") ? Beta : Debug;
        const QStringRef number = m.capturedRef(5);
        // A build number must fit the six bits of the build byte.
        bool ok = false;
        // More than four digits is refused outright; otherwise the value must be at most 63:
        // "RC63" passes, "RC64" and "RC00063" do not.
        const uint n = number.length() <= 4 ? number.toUInt(&ok) : 0;
        if (!ok || n > uint(kMaxBuildNumber))
            return {};
        build = quint8(n);
    }
    // A missing patch is 0, so "1.0" and "1.0.0" give equal versions.
    const quint8 patch = m.capturedLength(3) > 0 ? byteModulo(m.capturedRef(3)) : 0;
    return VersionNumber(byteModulo(m.capturedRef(1)), byteModulo(m.capturedRef(2)), patch, type, build);
}

VersionNumber VersionNumber::current()
{
    const VersionNumber fromApp = parse(QCoreApplication::applicationVersion());
    if (!fromApp.isNull())
        return fromApp;
    return parse(QStringLiteral(QUORVEL_VERSION));
}

QString VersionNumber::buildTypeText(BuildType type)
{
    switch (type) {
    case ReleaseCandidate:
        return QStringLiteral("RC");
    case Beta:
        return QStringLiteral("BETA");
    case Debug:
        return QStringLiteral("DEBUG");
    case Release:
        break;
    }
    // Release leaves the switch and takes this final return.
    return QStringLiteral("RELEASE");
}

QString VersionNumber::toString(bool dotted) const
{
    QString text = QString::number(m_major) % QLatin1Char('.') % QString::number(m_minor) % QLatin1Char('.') %
                   QString::number(m_patch);
    if (!isRelease())
        text += (dotted ? QLatin1Char('.') : QLatin1Char(' ')) % buildTypeText(buildType()) %
                QString::number(buildNumber());
    return text;
}

VersionNumber::BuildTypeSet VersionNumber::parseBuildTypes(const QString& text)
{
    BuildTypeSet set;
    // Parts are compared whole and case-sensitive, so "rc" or " RC" add nothing; empty text gives
    // an empty set.
    for (const QStringRef& part : text.splitRef(QLatin1Char('|'))) {
        if (part == QLatin1String("RELEASE"))
            set.set(Release);
        else if (part == QLatin1String("RC"))
            set.set(ReleaseCandidate);
        else if (part == QLatin1String("BETA"))
            set.set(Beta);
        else if (part == QLatin1String("DEBUG"))
            set.set(Debug);
    }
    return set;
}

quint32 VersionNumber::orderKey() const
{
    // Rank the types DEBUG 0, BETA 1, RC 2, release 3; the build number follows.
    const quint32 rank = 3u - quint32(buildType());
    return (quint32(m_major) << 24) | (quint32(m_minor) << 16) | (quint32(m_patch) << 8) | (rank << 6) |
           buildNumber();
}
