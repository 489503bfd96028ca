#pragma once

#include "versionnumber.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

// What the crashed program published about itself in its SharedClientInfo block.
struct ClientFacts
{
    // False when there was no block, or only an empty one that we had to create ourselves.
    bool available = false;
    QString applicationName;
    QString productName;
    QString makerName;
    VersionNumber version;
    QString buildIdentifier;

    // block may be null.
    static ClientFacts read(const std::uint8_t* block);
};

// One crash: the facts of the crashed program, the dump and what the monitor handed
// over, and the package built from them (".cdp": a gzip-compressed tar of the dump and
// "report.xml"). GUI thread, like the rest of the reporter.
class CrashReport
{
public:
    enum class PackageResult
    {
        Written,
        NoClientInfo,
        NoDump,
        CannotOpenDestination,
        ArchiveFailed,
    };

    ClientFacts client;
    QString dumpPath; // empty when the hand-over named no dump we may use
    QDateTime crashTime;
    QStringList outputLog;

    // "unknown" stand in for what the crashed program did not tell us.
    QString productName() const;
    QString versionText(bool dotted) const;

    // "<product, lowercase, spaces as _>_<version>_crash_report_<dump base name>.cdp"
    QString packageName() const;
    QByteArray reportXml(const QString& emailAddress, const QString& comments) const;
    QString mailSubject() const;
    QString mailText(const QString& comments) const;

    // Writes the package to destination, which is replaced only when the whole package
    // was written.
    PackageResult writePackage(const QString& destination, const QString& emailAddress,
                               const QString& comments) const;

    // The namespace of the report document's root element.
    static const QString reportNamespace;
};
