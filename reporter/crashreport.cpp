#include "crashreport.h"

#include "filearchive.h"
#include "sharedclientinfo.h"

#include <QDebug>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>
#include <QXmlStreamWriter>

const QString CrashReport::reportNamespace = QStringLiteral("urn:tavrin:crash-report:1");

ClientFacts ClientFacts::read(const std::uint8_t* block)
{
    ClientFacts facts;
    if (!block)
        return facts;
    facts.applicationName = SharedClientInfo::readText(block, SharedClientInfo::ApplicationName);
    facts.productName = SharedClientInfo::readText(block, SharedClientInfo::ProductName);
    facts.makerName = SharedClientInfo::readText(block, SharedClientInfo::MakerName);
    facts.version = SharedClientInfo::readVersion(block);
    facts.buildIdentifier = SharedClientInfo::readText(block, SharedClientInfo::BuildIdentifier);
    // A program that published its facts always names itself.
    facts.available = !facts.applicationName.isEmpty() || !facts.productName.isEmpty();
    return facts;
}

QString CrashReport::productName() const
{
    return client.available && !client.productName.isEmpty() ? client.productName : QStringLiteral("unknown");
}

QString CrashReport::versionText(bool dotted) const
{
    return client.available && !client.version.isNull() ? client.version.toString(dotted)
                                                        : QStringLiteral("unknown");
}

QString CrashReport::packageName() const
{
    return productName().toLower().replace(QLatin1Char(' '), QLatin1Char('_')) + QLatin1Char('_') +
           versionText(true) + QStringLiteral("_crash_report_") + QFileInfo(dumpPath).completeBaseName() +
           QStringLiteral(".cdp");
}

QByteArray CrashReport::reportXml(const QString& emailAddress, const QString& comments) const
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    writer.writeStartDocument();
    writer.writeStartElement(reportNamespace, QStringLiteral("CrashReport"));
    writer.writeTextElement(QStringLiteral("Date"), crashTime.toString(QStringLiteral("dd/MM/yyyy")));
    writer.writeTextElement(QStringLiteral("Time"), crashTime.toString(QStringLiteral("hh:mm:ss")));
    if (client.available) {
        writer.writeStartElement(QStringLiteral("ApplicationInfo"));
        writer.writeTextElement(QStringLiteral("Application"), client.productName);
        writer.writeTextElement(QStringLiteral("Version"), versionText(false) +
                                                               QStringLiteral(" (Revision ") +
                                                               client.buildIdentifier + QLatin1Char(')'));
        writer.writeTextElement(QStringLiteral("CPU"), QSysInfo::currentCpuArchitecture());
        writer.writeTextElement(QStringLiteral("Platform"), QSysInfo::prettyProductName());
        writer.writeEndElement();
    }
    writer.writeStartElement(QStringLiteral("OutputLog"));
    for (const QString& line : outputLog)
        writer.writeTextElement(QStringLiteral("Entry"), line);
    writer.writeEndElement();
    writer.writeTextElement(QStringLiteral("EmailAddress"), emailAddress);
    writer.writeTextElement(QStringLiteral("Comments"), comments);
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

QString CrashReport::mailSubject() const
{
    return productName() + QLatin1Char(' ') + versionText(true) + QStringLiteral(" crash report ") +
           QFileInfo(dumpPath).completeBaseName();
}

QString CrashReport::mailText(const QString& comments) const
{
    QString text;
    if (client.available) {
        text += QStringLiteral("Application: ") + client.productName + QLatin1Char('\n');
        text += QStringLiteral("Version: ") + versionText(true) + QStringLiteral(" (Revision ") +
                client.buildIdentifier + QStringLiteral(")\n");
    }
    text += QStringLiteral("Platform: ") + QSysInfo::prettyProductName() + QLatin1Char('\n');
    text += QStringLiteral("Date/Time: ") + crashTime.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss")) +
            QLatin1Char('\n');
    text += QStringLiteral("UUID: ") + QFileInfo(dumpPath).completeBaseName() + QLatin1Char('\n');
    text += QLatin1Char('\n') + comments;
    return text;
}

CrashReport::PackageResult CrashReport::writePackage(const QString& destination, const QString& emailAddress,
                                                     const QString& comments) const
{
    if (!client.available) {
        qDebug("Error: cannot access shared memory segment");
        return PackageResult::NoClientInfo;
    }
    if (dumpPath.isEmpty() || !QFileInfo(dumpPath).isFile()) {
        qDebug("Error: dump file not found");
        return PackageResult::NoDump;
    }
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly)) {
        qDebug("Error: cannot open destination file");
        return PackageResult::CannotOpenDestination;
    }
    FileArchive archive;
    const bool written =
        archive.open(FileArchive::Write, &file, ArchiveFormat::TarGz, CompressionMode::Default) &&
        archive.addPath(QFileInfo(dumpPath).absoluteFilePath(), QFileInfo(dumpPath).fileName()) &&
        archive.addData(reportXml(emailAddress, comments), QStringLiteral("report.xml"));
    if (!archive.close() || !written || !file.commit()) {
        qDebug().noquote() << "Error: cannot write the crash report package:" << archive.errorString();
        return PackageResult::ArchiveFailed;
    }
    return PackageResult::Written;
}
