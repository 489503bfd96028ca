/*
 * Implements the interfaces command, which prints the network interfaces from currentInterfaces()
 * as a table on standard output. The command takes no options: parseInterfacesArguments only runs
 * the shared parser with an empty table, and InterfacesOptions stays empty.
 */
#include "argumentvalues.h"
#include "clicommands.h"
#include "command.h"

#include <QTextStream>
#include <QVector>

#include <algorithm>

namespace Cli {

namespace {
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};

struct InterfacesOptions
{
};

// An empty list is not an error: it prints a note on standard error and exits with ExitOk. An
// address of 0 is shown as "-". Each column except the last is padded to its widest cell plus two
// spaces, and the last is left unpadded so that lines carry no trailing spaces.
int runInterfaces(const InterfacesOptions&, const CommandContext& context)
{
    const QList<NetworkInterfaceInfo> interfaces = currentInterfaces();
    if (interfaces.isEmpty()) {
        context.err << Texts::tr("No network interfaces found.") << Qt::endl;
        return ExitOk;
    }
    QList<QStringList> rows;
    rows << QStringList{Texts::tr("Index"), Texts::tr("Name"), Texts::tr("Address"), Texts::tr("MAC"),
                        Texts::tr("Connected")};
    for (const NetworkInterfaceInfo& info : interfaces)
        rows << QStringList{QString::number(info.index), info.friendlyName,
                            info.address ? ipv4ToString(info.address) : QStringLiteral("-"),
                            info.mac.toString(), info.connected ? Texts::tr("yes") : Texts::tr("no")};
    QVector<int> widths(rows.constFirst().size(), 0);
    for (const QStringList& row : rows)
        for (int c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], int(row[c].size()));
    for (const QStringList& row : rows) {
        QString line;
        for (int c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c].leftJustified(widths[c] + 2) : row[c];
        context.out << line << '\n';
    }
    context.out.flush();
    return ExitOk;
}
} // namespace

ParseOutcome parseInterfacesArguments(const QStringList& args)
{
    ArgumentValues values;
    // An empty option table leaves the shared parser nothing to accept, so any option it gets is
    // reported through its outcome.
    return values.parse({}, 0, args);
}

Command interfacesCommand()
{
    Command c;
    c.name = QStringLiteral("interfaces");
    c.summary = QT_TRANSLATE_NOOP("QuorvelCli", "List the network interfaces a recording can use.");
    c.usage = QT_TRANSLATE_NOOP("QuorvelCli", "Usage: quorvel-cli interfaces");
    c.about = QT_TRANSLATE_NOOP(
        "QuorvelCli",
        "Lists the Ethernet-type network interfaces: index, name, IPv4 address, MAC address and\n"
        "whether the interface is connected. record --interface takes the index, the name or\n"
        "the MAC address.\n");
    c.notes = QT_TRANSLATE_NOOP("QuorvelCli", "Example:\n"
                                              "  quorvel-cli interfaces\n");
    // The lambda adapts the one-argument parser to bindCommand's form and ignores the empty
    // options object.
    c.exec = bindCommand<InterfacesOptions>(
        c.name, [](const QStringList& args, InterfacesOptions*) { return parseInterfacesArguments(args); },
        runInterfaces);
    return c;
}

} // namespace Cli
