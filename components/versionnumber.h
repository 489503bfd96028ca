#pragma once

#include <QMetaType>
#include <QString>

#include <bitset>

// A program version in four bytes: major, minor, patch and a build byte holding the
// build type in its top two bits and a 6-bit build number. Ordered
// DEBUG < BETA < RC < release for equal major, minor and patch.
class VersionNumber
{
public:
    enum BuildType : quint8
    {
        Release = 0,
        ReleaseCandidate = 1,
        Beta = 2,
        Debug = 3,
    };
    // Indexed by BuildType.
    using BuildTypeSet = std::bitset<4>;

    static constexpr int kMaxBuildNumber = 63;

    constexpr VersionNumber() = default;
    constexpr VersionNumber(quint8 majorVersion, quint8 minorVersion, quint8 patchVersion,
                            BuildType type = Release, quint8 buildNumber = 0)
        : m_major(majorVersion), m_minor(minorVersion), m_patch(patchVersion),
          m_build(quint8((quint8(type) << 6) | (buildNumber & kMaxBuildNumber)))
    {
    }

    // The whole text must match "M.m[.p][( |.)(RC|BETA|DEBUG)n]" (case-sensitive);
    // anything else, and a build number above 63, gives 0.0.0.
    static VersionNumber parse(const QString& text);
    // The running program's version (the build's version unless the application
    // object was given another parseable version).
    static VersionNumber current();

    quint8 majorVersion() const { return m_major; }
    quint8 minorVersion() const { return m_minor; }
    quint8 patchVersion() const { return m_patch; }
    BuildType buildType() const { return BuildType(m_build >> 6); }
    quint8 buildNumber() const { return m_build & kMaxBuildNumber; }
    bool isRelease() const { return buildType() == Release; }

    // Major, minor and patch all 0: no version.
    bool isNull() const { return m_major == 0 && m_minor == 0 && m_patch == 0; }

    // "1.0.2"; pre-releases add the type and number: "2.1.0.RC3" dotted, "2.1.0 RC3" otherwise.
    QString toString(bool dotted = true) const;
    static QString buildTypeText(BuildType type);

    // A list of build-type words joined by "|" ("RC|RELEASE"); unknown parts are ignored.
    static BuildTypeSet parseBuildTypes(const QString& text);

    // The four bytes as one number whose order is the version order.
    quint32 orderKey() const;
    quint32 toUInt32() const
    {
        return (quint32(m_major) << 24) | (quint32(m_minor) << 16) | (quint32(m_patch) << 8) | m_build;
    }

    friend bool operator==(const VersionNumber& a, const VersionNumber& b)
    {
        return a.toUInt32() == b.toUInt32();
    }
    friend bool operator!=(const VersionNumber& a, const VersionNumber& b) { return !(a == b); }
    friend bool operator<(const VersionNumber& a, const VersionNumber& b)
    {
        return a.orderKey() < b.orderKey();
    }
    friend bool operator>(const VersionNumber& a, const VersionNumber& b) { return b < a; }
    friend bool operator<=(const VersionNumber& a, const VersionNumber& b) { return !(b < a); }
    friend bool operator>=(const VersionNumber& a, const VersionNumber& b) { return !(a < b); }

private:
    quint8 m_major = 0;
    quint8 m_minor = 0;
    quint8 m_patch = 0;
    quint8 m_build = 0;
};

Q_DECLARE_METATYPE(VersionNumber)
