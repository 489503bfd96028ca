// The recorder's Play to network, without a window, for bench_play: opens a recording,
// plays it once on the timeline player at a rate with the output on, and exits when the
// output has sent the end. Runs in the namespace it is started in.
//
//   networkoutputplayer FILE --protocol sacn|artnet --interface NAME [--rate R]
#include "networkoutput.h"
#include "quorvelproject.h"
#include "recordingreader.h"
#include "recordingstore.h"
#include "timecursor.h"
#include "timelineplayer.h"
#include "timescalemodel.h"
#include "trimstate.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <net/if.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("file", "The recording.");
    parser.addOption({"protocol", "artnet or sacn.", "p", "sacn"});
    parser.addOption({"interface", "Interface name.", "name"});
    parser.addOption({"rate", "Playback rate (0.1 to 10).", "r", "1"});
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "networkoutputplayer: one recording expected\n");
        return 2;
    }
    QuorvelProject project(false);
    if (!project.open(parser.positionalArguments().constFirst()) || !project.store()) {
        std::fprintf(stderr, "networkoutputplayer: %s\n", qPrintable(project.lastError()));
        return 1;
    }
    RecordingStore* store = project.store();
    const std::chrono::milliseconds duration(project.recordingDuration());

    TimeCursor cursor;
    TimescaleModel timescale;
    timescale.setLength(duration);
    timescale.setRange(std::chrono::milliseconds(0), duration);
    TrimState trim(&cursor, &timescale);
    trim.reset();
    TimelinePlayer player(&cursor, &trim);
    // The slider's value for the rate: 10^(v / 50) / 10.
    const double rate = parser.value("rate").toDouble();
    player.setRateFromSlider(int(std::lround(50.0 * std::log10(rate * 10.0))));

    NetworkOutput output(&cursor, &player);
    output.setRecording([store] { return std::make_unique<RecordingReader>(*store); },
                        project.metadata().universes, project.metadata().protocol);
    NetworkOutput::Settings settings;
    settings.protocol =
        parser.value("protocol") == QLatin1String("artnet") ? DmxProtocol::ArtNet : DmxProtocol::Sacn;
    settings.interfaceIndex = int(if_nametoindex(qPrintable(parser.value("interface"))));
    output.setSettings(settings);
    // Playing first, so that the output starts with the play, not with a look at the start.
    player.togglePlayback();
    output.playToNetworkAction()->trigger();
    if (!output.isOn()) {
        std::fprintf(stderr, "networkoutputplayer: %s\n", qPrintable(output.lastError()));
        return 1;
    }
    // The sender has played the end when its own schedule has, wherever the player's
    // cursor (which may lag it) stands.
    const qint64 endMs = qint64(double(duration.count()) / double(player.rate()));
    QTimer::singleShot(int(endMs + 500), &app, &QCoreApplication::quit);
    app.exec();
    output.playToNetworkAction()->trigger();
    std::printf("networkoutputplayer: played %lld ms at %.2fx\n", static_cast<long long>(duration.count()),
                double(player.rate()));
    return 0;
}
