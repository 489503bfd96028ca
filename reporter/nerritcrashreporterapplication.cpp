#include "nerritcrashreporterapplication.h"

#include "crashreportdialog.h"
#include "crashreporter.h"
#include "handoverfile.h"
#include "logging.h"
#include "nerritstyle.h"
#include "quorvelcrashservices.h"
#include "reportersettings.h"
#include "versionedsettings.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>

#include <cstdio>

namespace {

const QEvent::Type startEvent = QEvent::Type(QEvent::registerEventType());

} // namespace

static void initReporterResources()
{
    Q_INIT_RESOURCE(reporter);
}

NerritCrashReporterApplication::NerritCrashReporterApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    initReporterResources();
    setApplicationVersion(QStringLiteral(QUORVEL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(tr("Reports a crash of a Tavrin program."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("save-report"),
                      tr("Write the crash report package to <path> without asking, then exit."),
                      QStringLiteral("path")});
    parser.addPositionalArgument(QStringLiteral("pid"), tr("Process id of the program that crashed."));
    parser.addPositionalArgument(QStringLiteral("handover"), tr("The crash monitor's hand-over file."));
    parser.process(arguments());
    const QStringList positional = parser.positionalArguments();
    m_saveReportPath = parser.value(QStringLiteral("save-report"));
    m_clientPid = positional.value(0).toLongLong();
    m_handOverPath = positional.value(1);

    setOrganizationName(QStringLiteral("Tavrin"));
    if (m_clientPid > 0 && m_clientInfo->open(m_clientPid)) {
        const QString name =
            SharedClientInfo::readText(m_clientInfo->data(), SharedClientInfo::ApplicationName);
        // The reporter keeps its values apart from the program's, whose store it only reads.
        if (!name.isEmpty()) {
            m_programName = name;
            setApplicationName(ReporterSettings::applicationNameFor(name));
        }
    }

    std::fputs("connected\n", stdout);
    std::fflush(stdout);
    postEvent(this, new QEvent(startEvent));
}

NerritCrashReporterApplication::~NerritCrashReporterApplication()
{
    delete m_reporter;
    m_programSettings.reset();
    // Whether or not the report went anywhere, this crash is done with.
    if (!m_dumpPath.isEmpty() && HandOverFile::isFileInFolder(m_dumpPath, crashFolder()))
        QFile::remove(m_dumpPath);
    // The crashed process never detached: ours is the last attachment, whose end removes
    // the segment; its lock goes with removeLeftovers.
    const bool attached = m_clientInfo->isAttached();
    m_clientInfo.reset();
    if (attached)
        SharedClientInfo::removeLeftovers(m_clientPid);
}

QString NerritCrashReporterApplication::crashFolder()
{
    return QuorvelCrashServices::crashFolder();
}

bool NerritCrashReporterApplication::event(QEvent* event)
{
    if (event->type() == startEvent) {
        start();
        return true;
    }
    return QApplication::event(event);
}

void NerritCrashReporterApplication::start()
{
    if (m_clientPid <= 0 || m_handOverPath.isEmpty()) {
        quit();
        return;
    }

    CrashReport report;
    report.client = ClientFacts::read(m_clientInfo->data());
    const HandOverFile handOver = HandOverFile::read(m_handOverPath);
    // Only our own hand-over files, as the monitor writes them, are ours to delete.
    if (m_handOverPath.endsWith(QLatin1String(".handover")) &&
        HandOverFile::isFileInFolder(QFileInfo(m_handOverPath).absoluteFilePath(), crashFolder()))
        QFile::remove(m_handOverPath);
    if (HandOverFile::isFileInFolder(handOver.dumpPath, crashFolder())) {
        report.dumpPath = handOver.dumpPath;
        m_dumpPath = handOver.dumpPath;
    } else if (!handOver.dumpPath.isEmpty()) {
        qCWarning(lcCrash).noquote() << "Crash reporter ignores a dump outside the crash folder:"
                                     << handOver.dumpPath;
    }
    report.crashTime = handOver.crashTime;
    report.outputLog = handOver.outputLog;

    if (!m_programName.isEmpty()) {
        const VersionNumber version =
            report.client.version.isNull() ? VersionNumber::current() : report.client.version;
        m_programSettings = std::make_unique<VersionedSettings>(
            version,
            std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organizationName(),
                                        m_programName),
            VersionedSettings::Access::ReadOnly);
    }
    m_reporter =
        new CrashReporter(report, ReporterSettings(VersionedSettings::instance(), m_programSettings.get()));
    if (!m_saveReportPath.isEmpty()) {
        const bool written = m_reporter->saveTo(m_saveReportPath) == CrashReport::PackageResult::Written;
        if (written)
            std::printf("%s\n", QFile::encodeName(m_saveReportPath).constData());
        std::fflush(stdout);
        exit(written ? 0 : 1);
        return;
    }

    setUpLook();
    CrashReportDialog* dialog = m_reporter->dialog();
    dialog->exec();
    quit();
}

void NerritCrashReporterApplication::setUpLook()
{
    // The reporter always wears the light theme.
    QDir::setSearchPaths(QStringLiteral("tvrn"), {QStringLiteral(":/light"), QStringLiteral(":/")});
    const QDir fonts(QStringLiteral("tvrn:/fonts"));
    for (const QString& file : fonts.entryList(QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    auto* style = new NerritStyle;
    setStyle(style);
    setPalette(style->standardPalette());
    QFont font(QStringLiteral("Noto Sans"));
    font.setPointSizeF(9);
    font.setWeight(QFont::Normal);
    setFont(font);
}
