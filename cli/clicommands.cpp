#include "clicommands.h"

#include "commandtable.h"
#include "quorvelproject.h"

#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

using namespace std::chrono;

namespace Cli {

namespace {

struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};

} // namespace

bool mayWriteOutput(const QString& path, bool force, QTextStream& err)
{
    const QFileInfo target(path);
    if (target.isDir()) {
        err << path << ": " << Texts::tr("Is a folder") << Qt::endl;
        return false;
    }
    if (target.exists() && !force) {
        err << path << ": " << Texts::tr("File exists; use --force to replace it.") << Qt::endl;
        return false;
    }
    return true;
}

QList<NetworkInterfaceInfo> currentInterfaces()
{
    NetworkInterfaceTable& table = NetworkInterfaceTable::instance();
    table.enumerate();
    QList<NetworkInterfaceInfo> list;
    for (int index : table.indexes()) {
        table.isConnected(index); // refreshes address and state
        if (const std::optional<NetworkInterfaceInfo> info = table.info(index))
            list << *info;
    }
    return list;
}

QString interfaceDescription(const NetworkInterfaceInfo& info)
{
    return QStringLiteral("%1 %2, %3, %4")
        .arg(info.index)
        .arg(info.friendlyName, info.address ? ipv4ToString(info.address) : Texts::tr("no IPv4 address"),
             info.mac.toString());
}

QString terminalSafe(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '\\':
            safe += QLatin1String("\\\\");
            continue;
        case '\n':
            safe += QLatin1String("\\n");
            continue;
        case '\r':
            safe += QLatin1String("\\r");
            continue;
        case '\t':
            safe += QLatin1String("\\t");
            continue;
        case 0x1B:
            safe += QLatin1String("\\e");
            continue;
        default:
            break;
        }
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            safe += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            safe += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            safe += c;
    }
    return safe;
}

bool openRecording(QuorvelProject& project, const QString& path, QTextStream& err,
                   QuorvelProject::OpenPurpose purpose)
{
    if (QFileInfo(path).isDir()) {
        err << terminalSafe(path) << ": " << Texts::tr("Is a folder") << Qt::endl;
        return false;
    }
    if (project.open(path, nullptr, purpose)) {
        for (const QString& warning : project.openWarnings())
            err << terminalSafe(path) << ": " << Texts::tr("warning: %1").arg(warning) << Qt::endl;
        return true;
    }
    // A file shorter than a header carries no message of its own.
    const QString reason =
        project.lastError().isEmpty()
            ? QCoreApplication::translate("QuorvelProjectHeader", "Unrecognised file format")
            : project.lastError();
    err << terminalSafe(path) << ": " << terminalSafe(reason) << Qt::endl;
    return false;
}

bool recordingRange(const std::optional<milliseconds>& from, const std::optional<milliseconds>& to,
                    qint64 durationMs, const QString& command, QTextStream& err, qint64* fromNs, qint64* toNs)
{
    const qint64 fromMs = from ? from->count() : 0;
    const qint64 toMs = to ? to->count() : durationMs;
    if (toMs > durationMs || fromMs >= std::max<qint64>(toMs, 1)) {
        printUsageError(err, command,
                        Texts::tr("The range %1 ms to %2 ms does not lie within the recording (0 to %3 ms).")
                            .arg(fromMs)
                            .arg(toMs)
                            .arg(durationMs));
        return false;
    }
    *fromNs = fromMs * 1000000;
    // The recording's last millisecond runs to its end: its records count.
    *toNs = toMs * 1000000 + (toMs == durationMs ? 999999 : 0);
    return true;
}

int run(const QStringList& args, QTextStream& out, QTextStream& err, CliApplication* app)
{
    if (args.isEmpty()) {
        printUsageError(err, QString(), Texts::tr("No command given."));
        return ExitUsage;
    }
    const QString name = args.constFirst();
    const QStringList rest = args.mid(1);
    if (name == QLatin1String("-h") || name == QLatin1String("--help") || name == QLatin1String("help")) {
        out << helpText(rest.value(0));
        out.flush();
        return ExitOk;
    }
    if (name == QLatin1String("-v") || name == QLatin1String("--version")) {
        out << "quorvel-cli " << QUORVEL_VERSION << Qt::endl;
        return ExitOk;
    }
    const Command* command = findCommand(name);
    if (!command) {
        printUsageError(err, QString(), Texts::tr("Unknown command '%1'.").arg(name));
        return ExitUsage;
    }
    return command->exec(rest, CommandContext{out, err, app});
}

} // namespace Cli
