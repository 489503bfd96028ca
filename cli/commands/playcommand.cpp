/*
 * Implements the play command: parsePlayArguments checks the command line into PlayOptions, and
 * runPlay sends the chosen part of a recording onto the network through a DmxSender. runPlay opens
 * the project and resolves the range, universe map and interface before starting the sender, so
 * any usage error is reported before anything is sent. It then runs a Player on a worker thread
 * while this thread runs a Qt event loop that polls every 50 ms for progress and for the worker's
 * done flag. A signal sets the stop flag that the playback clock was built with. The worker and
 * the loop share the outcome, the stop and done flags and the player by reference.
 */
#include "argumentvalues.h"
#include "cliapplication.h"
#include "clicommands.h"
#include "clisignals.h"
#include "command.h"
#include "commonoptions.h"
#include "playbackclock.h"
#include "playbacksender.h"
#include "player.h"
#include "quorvelproject.h"
#include "recordingreader.h"
#include "recordingstore.h"
#include "sacnpacket.h"
#include "statusline.h"
#include "timetextconversion.h"

#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

#include <thread>

using namespace std::chrono;

namespace Cli {

namespace {
// Gives tr() the QuorvelCli context, the same context as the QT_TRANSLATE_NOOP texts below, so
// both kinds of string are found in one translation context.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};

using namespace CommonOptions;

// Built again on each call and used by both the parser and the help text, so the two list the same
// options. parsePlayArguments looks up the long names "rate", "loop", "map", "priority" and
// "broadcast" by string, so renaming one here needs the same change there.
QVector<CommandOption> playOptions()
{
    return QVector<CommandOption>{
               protocol(Protocols::Network,
                        QT_TRANSLATE_NOOP("QuorvelCli", "The protocol to send, whatever the recording's.")),
               networkInterface(
                   QT_TRANSLATE_NOOP("QuorvelCli", "The network interface: its index, name or MAC address.")),
               {{QStringLiteral("r"), QStringLiteral("rate")},
                QStringLiteral("R"),
                QT_TRANSLATE_NOOP("QuorvelCli",
                                  "Playback rate from 0.1 to 10 (default 1); 2 plays twice as fast.")}} +
           range(QT_TRANSLATE_NOOP("QuorvelCli", "Start of the part to play; default the start."),
                 QT_TRANSLATE_NOOP("QuorvelCli",
                                   "End of the part to play; default the end of the recording.")) +
           QVector<CommandOption>{
               {{QStringLiteral("l"), QStringLiteral("loop")},
                QString(),
                QT_TRANSLATE_NOOP("QuorvelCli", "Start again at --from after --to, until stopped.")},
               {{QStringLiteral("m"), QStringLiteral("map")},
                QStringLiteral("\"1=5, 2=6\""),
                QT_TRANSLATE_NOOP(
                    "QuorvelCli",
                    "Send recorded universe 1 as universe 5 and 2 as 6; the left numbers are the "
                    "recording's, the right ones the sending protocol's. Universes not mapped keep "
                    "their index: Art-Net universe 0 goes out as sACN universe 1 and back. A map "
                    "naming a universe the recording does not hold, or sending two as one, is "
                    "refused.")},
               {{QStringLiteral("priority")},
                QStringLiteral("P"),
                QT_TRANSLATE_NOOP("QuorvelCli", "sACN priority 0 to 200 (default 100).")},
               {{QStringLiteral("broadcast")},
                QString(),
                QT_TRANSLATE_NOOP("QuorvelCli", "Art-Net: always send to the broadcast address.")},
               quiet()};
}

// Falls back to "0" when formatDuration returns empty text, so the status line never shows a blank
// where a time belongs.
QString timeText(qint64 ms)
{
    const QString text = formatDuration(milliseconds(ms), 1);
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// The universe numbers to send each recorded universe as; false (printed) when the map
// does not read or does not fit the recording.
bool sendingNumbers(const PlayOptions& options, const RecordingMetadata& m, QTextStream& err,
                    std::map<UniverseIndex, quint16>* numbers)
{
    QString message;
    // If the parse fails, map is empty and the fit check is skipped, so the printed message comes
    // from whichever step failed. The map is checked here rather than while parsing because only
    // the opened recording knows its protocol and universes.
    const std::optional<UniverseNumbers::UniverseMap> map =
        UniverseNumbers::parseMap(options.map, m.protocol, options.protocol, &message);
    const std::optional<std::map<UniverseIndex, quint16>> sent =
        map ? UniverseNumbers::sendingNumbers(*map, m.universes, m.protocol, options.protocol, &message)
            : std::nullopt;
    if (!sent) {
        printUsageError(err, QStringLiteral("play"), QStringLiteral("--map: ") + message);
        return false;
    }
    *numbers = *sent;
    return true;
}

// Returns ExitFailure for file, stream, sender or playback-source errors and ExitUsage for a bad
// range, map or interface. Each check returns before the sender starts.
int runPlay(const PlayOptions& options, const CommandContext& context)
{
    QTextStream& err = context.err;
    CliApplication* app = context.app;
    QuorvelProject project(false);
    if (!openRecording(project, options.file, err))
        return ExitFailure;
    const RecordingMetadata& m = project.metadata();
    Player::Settings settings;
    settings.rate = options.rate;
    settings.loop = options.loop;
    // Checked before the range and map because the reader built further down dereferences the
    // store.
    if (!project.store()) {
        err << options.file << ": " << Texts::tr("Unable to read the recording's streams") << Qt::endl;
        return ExitFailure;
    }
    // The || short-circuits, so when the range is bad only that error is printed and the map is
    // not checked.
    if (!recordingRange(options.from, options.to, project.recordingDuration(), QStringLiteral("play"), err,
                        &settings.fromNs, &settings.toNs) ||
        !sendingNumbers(options, m, err, &settings.numbers))
        return ExitUsage;

    // A negative index means no interface matched the text by any of the forms the help allows.
    const int interfaceIndex = findInterface(options.interfaceText, currentInterfaces());
    if (interfaceIndex < 0) {
        printUsageError(err, QStringLiteral("play"),
                        Texts::tr("--interface: no interface '%1' (see quorvel-cli interfaces).")
                            .arg(options.interfaceText));
        return ExitUsage;
    }
    // The Art-Net destination is passed whatever the protocol; the parser refuses --broadcast with
    // any other protocol. Priority fits the quint8 cast because the parser keeps it between 0 and
    // Sacn::kMaxPriority.
    const std::unique_ptr<DmxSender> sender = makePlaybackSender(
        options.protocol,
        options.broadcast ? ArtNetSender::Destination::Broadcast : ArtNetSender::Destination::PolledNodes,
        quint8(options.priority));
    if (!sender->start(interfaceIndex)) {
        err << options.interfaceText << ": " << sender->lastError() << Qt::endl;
        return ExitFailure;
    }

    // The reader, sender, clock and settings are all held by the player, and they stay on this
    // stack until after the join below.
    RecordingReader reader(*project.store());
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    SteadyPlaybackClock clock(stop);
    Player player(reader, *sender, clock, settings);
    // The worker thread overwrites this with the value from player.run().
    Player::Outcome outcome = Player::Outcome::Finished;
    StatusLine status(err, StatusLine::detect());
    const qint64 durationMs = project.recordingDuration();
    if (!options.quiet)
        status.show(Texts::tr("Playing %1 (%2) on %3 at %4×")
                        .arg(options.file, timeText(durationMs), options.interfaceText)
                        .arg(options.rate, 0, 'f', 2),
                    StatusLine::Timing::Now);
    status.finish();

    // The player has a thread of its own, so its sleeps wait for no event; this thread
    // shows the progress and turns a signal into a stop.
    std::thread thread([&]() {
        // The sender is stopped on this thread as soon as the run ends, whether it finished, was
        // stopped or lost its source. Done is set last, so the loop quits only after the sender
        // has stopped.
        outcome = player.run();
        sender->stop();
        done.store(true);
    });
    {
        // Without an application object there is no watcher, so no signal can set the stop flag
        // and playback lasts until player.run() returns.
        std::unique_ptr<SignalWatcher> watcher;
        QEventLoop loop;
        QTimer tick;
        if (app) {
            watcher = std::make_unique<SignalWatcher>(options.quiet);
            QObject::connect(watcher.get(), &SignalWatcher::stopRequested, [&]() {
                // The watcher is told it is stopping before the flag is raised.
                watcher->setStopping();
                stop.store(true);
            });
        }
        // The loop quits on the first tick after the worker sets done, so the end is noticed at
        // most about 50 ms late. Position is in nanoseconds: 1500000000 ns / 1000000 gives 1500
        // ms.
        QObject::connect(&tick, &QTimer::timeout, [&]() {
            if (done.load()) {
                loop.quit();
                return;
            }
            if (!options.quiet)
                status.show(Texts::tr("%1 of %2, %3 frames sent")
                                .arg(timeText(player.position() / 1000000), timeText(durationMs))
                                .arg(player.framesSent()));
        });
        // 50 ms gives at most 20 status updates per second.
        tick.start(50);
        loop.exec();
    }
    // The thread lambda captures locals by reference, so the join must come before runPlay returns
    // and those locals are destroyed.
    thread.join();
    status.finish();
    // Reported even with --quiet.
    if (player.sendFailures() > 0)
        err << Texts::tr("%1 frames could not be sent.").arg(player.sendFailures()) << Qt::endl;
    // Only a source failure is an error; a run ended by a signal (Stopped) and a finished run both
    // return ExitOk.
    if (outcome == Player::Outcome::SourceFailed) {
        err << options.file << ": " << Texts::tr("Unable to read the recording's streams") << Qt::endl;
        return ExitFailure;
    }
    if (!options.quiet)
        err << (outcome == Player::Outcome::Stopped ? Texts::tr("Stopped") : Texts::tr("Played"))
            << Texts::tr(": %1 frames sent.").arg(player.framesSent()) << Qt::endl;
    return ExitOk;
}
} // namespace

// The file, then the required protocol, then the required interface are read in turn, and the
// first failure is returned. Later checks return their own errors at once.
ParseOutcome parsePlayArguments(const QStringList& args, PlayOptions* out)
{
    ArgumentValues values;
    ParseOutcome outcome = values.parse(playOptions(), 1, args);
    if (outcome.status == ParseStatus::Ok)
        outcome = values.requireFile(&out->file);
    if (outcome.status == ParseStatus::Ok)
        outcome = readProtocol(values, Protocols::Network, Presence::Required, &out->protocol);
    if (outcome.status == ParseStatus::Ok)
        outcome = readInterface(values, Presence::Required, &out->interfaceText);
    if (outcome.status != ParseStatus::Ok)
        return outcome;

    // When --rate is absent, out->rate is left as it was; parseRate gives nothing for text outside
    // 0.1 to 10.
    if (values.isSet(QStringLiteral("rate"))) {
        const QString text = values.value(QStringLiteral("rate"));
        const std::optional<double> r = parseRate(text);
        if (!r)
            return parseError(Texts::tr("--rate: '%1' is not a rate from 0.1 to 10.").arg(text));
        out->rate = *r;
    }
    outcome = readRange(values, Presence::Optional, &out->from, &out->to);
    if (outcome.status != ParseStatus::Ok)
        return outcome;
    out->loop = values.isSet(QStringLiteral("loop"));
    // An empty map means no option was given; runPlay validates the map once the recording is
    // open.
    out->map = values.value(QStringLiteral("map"));

    if (values.isSet(QStringLiteral("priority"))) {
        // This is checked after the protocol has been read, so out->protocol is already set here.
        if (out->protocol != DmxProtocol::Sacn)
            return parseError(Texts::tr("--priority goes with --protocol sacn."));
        const QString text = values.value(QStringLiteral("priority"));
        bool ok = false;
        // Surrounding spaces are trimmed first, so " 150 " is accepted as 150.
        out->priority = text.trimmed().toInt(&ok);
        if (!ok || out->priority < 0 || out->priority > Sacn::kMaxPriority)
            return parseError(Texts::tr("--priority: '%1' is not a priority from 0 to 200.").arg(text));
    }
    out->broadcast = values.isSet(QStringLiteral("broadcast"));
    if (out->broadcast && out->protocol != DmxProtocol::ArtNet)
        return parseError(Texts::tr("--broadcast goes with --protocol artnet."));
    out->quiet = values.isSet(QStringLiteral("quiet"));
    // The default-built outcome stands for success here.
    return {};
}

Command playCommand()
{
    Command c;
    c.name = QStringLiteral("play");
    c.summary = QT_TRANSLATE_NOOP("QuorvelCli", "Send a recording onto the network (Art-Net or sACN).");
    c.usage = QT_TRANSLATE_NOOP(
        "QuorvelCli", "Usage: quorvel-cli play FILE --protocol artnet|sacn --interface IFACE [options]");
    c.about = QT_TRANSLATE_NOOP(
        "QuorvelCli",
        "Sends the recording onto the network: every stored record goes out at its own time on\n"
        "one schedule taken from the steady clock, so that nothing drifts over a long show. A\n"
        "universe that does not change is sent again every second, so receivers keep it.\n"
        "Art-Net goes by unicast to the nodes whose ArtPollReply lists the universe (an ArtPoll\n"
        "goes out at the start and every 3 seconds), else to the interface's broadcast address.\n"
        "sACN goes to each universe's multicast group, as one source whose CID the settings\n"
        "keep; at the end each universe gets three stream-terminated packets. SIGINT (Ctrl+C)\n"
        "or SIGTERM ends the playback. Progress goes to standard error.\n");
    c.options = playOptions();
    c.notes = QT_TRANSLATE_NOOP(
        "QuorvelCli", "Exit codes: 0 played (or stopped by a signal); 1 interface, socket or file errors;\n"
                      "2 wrong arguments.\n"
                      "\n"
                      "Examples:\n"
                      "  quorvel-cli play show.tvcap -p sacn -i eth0\n"
                      "  quorvel-cli play show.tvcap -p artnet -i eth0 --rate 2 --from 1m --to 2m --loop\n");
    // The command name, the parser and the runner are bound together into the single exec entry
    // point.
    c.exec = bindCommand<PlayOptions>(c.name, parsePlayArguments, runPlay);
    return c;
}

} // namespace Cli
