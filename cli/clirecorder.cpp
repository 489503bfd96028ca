#include "clirecorder.h"

#include "clicommands.h"
#include "clisignals.h"
#include "dmxsource.h"
#include "fileutilities.h"
#include "logging.h"
#include "quorvelpreferences.h"
#include "quorvelproject.h"
#include "recordingsession.h"
#include "recordingsettings.h"
#include "recordingstore.h"
#include "saveprogress.h"
#include "sessionevents.h"
#include "timetextconversion.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

#include <system_error>

using namespace std::chrono;

namespace Cli {

namespace {
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};

// The recorder's own messages, in its engine's context.
QString failedToStartText()
{
    return QCoreApplication::translate("QuorvelAppEngine", "Failed to start the recording") +
           QStringLiteral(": ") +
           QCoreApplication::translate("QuorvelAppEngine",
                                       "Unable to create a socket to receive data on the selected network. "
                                       "Please check your network settings.");
}

QString failedToOpenText()
{
    return QCoreApplication::translate("QuorvelAppEngine", "Open File") + QStringLiteral(": ") +
           QCoreApplication::translate("QuorvelAppEngine", "Unable to open Quorvel file");
}

QString operatorText(ChannelValueOperator op)
{
    switch (op) {
    case ChannelValueOperator::EqualTo:
        return QStringLiteral("=");
    case ChannelValueOperator::GreaterThan:
        return QStringLiteral(">");
    case ChannelValueOperator::LessThan:
        return QStringLiteral("<");
    }
    return QString();
}

QString conditionText(const AbstractRecordCondition& c, DmxProtocol protocol)
{
    return Texts::tr("universe %1 channel %2 %3 %4")
        .arg(UniverseNumbers::shownValue(c.triggerUniverse(), protocol))
        .arg(c.triggerChannel() + 1)
        .arg(operatorText(c.valueOperator()))
        .arg(c.triggerValue());
}
} // namespace

Recorder::Recorder(const RecordOptions& options, QTextStream& out, QTextStream& err, QObject* parent)
    : QObject(parent), m_options(options), m_out(out), m_err(err), m_status(err, StatusLine::detect())
{
}

Recorder::~Recorder() = default;

void Recorder::note(const QString& line)
{
    if (m_options.quiet)
        return;
    m_status.finish();
    m_err << line << Qt::endl;
}

void Recorder::fail(const QString& line)
{
    m_status.finish();
    m_err << line << Qt::endl;
}

void Recorder::finish(int code)
{
    m_state = State::Done;
    QCoreApplication::exit(code);
}

std::optional<int> Recorder::chooseInterface(int* index)
{
    const QList<NetworkInterfaceInfo> interfaces = currentInterfaces();
    if (!m_options.interfaceText.isEmpty()) {
        *index = findInterface(m_options.interfaceText, interfaces);
        if (*index < 0) {
            printUsageError(
                m_err, QStringLiteral("record"),
                Texts::tr("--interface: there is no network interface '%1' (see quorvel-cli interfaces).")
                    .arg(m_options.interfaceText));
            return ExitUsage;
        }
    } else {
        QuorvelPreferences preferences;
        *index = defaultInterface(interfaces, preferences.interfaceMac());
        if (*index < 0) {
            fail(failedToStartText());
            fail(Texts::tr("No network interface is connected."));
            return ExitFailure;
        }
    }
    for (const NetworkInterfaceInfo& info : interfaces) {
        if (info.index != *index)
            continue;
        if (!info.connected) {
            fail(failedToStartText());
            fail(Texts::tr("Network interface %1 (%2) is not connected.")
                     .arg(info.index)
                     .arg(info.friendlyName));
            return ExitFailure;
        }
        note(Texts::tr("Network interface: %1").arg(interfaceDescription(info)));
    }
    return std::nullopt;
}

std::optional<int> Recorder::start()
{
    if (!m_options.output.isEmpty()) {
        const QFileInfo info(m_options.output);
        if (info.isDir()) {
            fail(m_options.output + QStringLiteral(": ") + Texts::tr("Is a folder"));
            return ExitFailure;
        }
        if (info.exists() && !m_options.force) {
            fail(m_options.output + QStringLiteral(": ") +
                 Texts::tr("File exists; use --force to replace it."));
            return ExitFailure;
        }
        if (!info.absoluteDir().exists()) {
            fail(m_options.output + QStringLiteral(": ") + Texts::tr("Folder doesn't exist"));
            return ExitFailure;
        }
    }

    RecordingSettings settings;
    settings.protocol = m_options.protocol;
    settings.universes = m_options.universes;
    settings.startCondition = m_options.start;
    settings.stopCondition = m_options.stop;
    settings.takes = m_options.takes;
    if (m_options.protocol != DmxProtocol::Random) {
        int index = -1;
        if (const std::optional<int> code = chooseInterface(&index))
            return code;
        settings.interfaceIndex = index;
    }

    m_signals = std::make_unique<SignalWatcher>(m_options.quiet);
    if (!m_signals->isInstalled())
        qCWarning(lcCli)
            << "SIGINT and SIGTERM are not handled; the recording ends only by its stop condition";
    connect(m_signals.get(), &SignalWatcher::stopRequested, this, &Recorder::userStop);

    m_project = std::make_unique<QuorvelProject>(true, nullptr);
    if (m_project->folderPath().isEmpty() || !QFileInfo(m_project->recordingFolderPath()).isDir()) {
        fail(Texts::tr("Unable to create the working folder: %1").arg(m_project->lastError()));
        return ExitFailure;
    }

    const QString protocolName = RecordingMetadata::protocolName(m_options.protocol);
    note(Texts::tr("Recording %1 universes %2.")
             .arg(protocolName, UniverseNumbers::formatList(m_options.universes, m_options.protocol)));
    switch (m_options.stop.kind()) {
    case ConditionType::AfterTime:
        note(Texts::tr("The recording stops after %1.")
                 .arg(formatDuration(milliseconds(m_options.stop.duration()), 2)));
        break;
    case ConditionType::ChannelValue:
        note((settings.continuesInTakes()
                  ? Texts::tr("The recording stops when %1, or on SIGINT (Ctrl+C) or SIGTERM.")
                  : Texts::tr("The recording stops when %1, or on SIGINT (Ctrl+C) or SIGTERM, after 30 "
                              "minutes at most."))
                 .arg(conditionText(m_options.stop, m_options.protocol)));
        break;
    default:
        note(settings.continuesInTakes()
                 ? Texts::tr("The recording stops on SIGINT (Ctrl+C) or SIGTERM.")
                 : Texts::tr("The recording stops on SIGINT (Ctrl+C) or SIGTERM, after 30 minutes at most."));
        break;
    }
    if (settings.continuesInTakes())
        note(Texts::tr("Every %1 the recording is saved and goes on in a new one (--takes).")
                 .arg(formatDuration(milliseconds(recordingLimitMs()), 2)));
    if (m_options.start.kind() == ConditionType::ChannelValue)
        note(Texts::tr("Waiting for %1.").arg(conditionText(m_options.start, m_options.protocol)));
    else
        note(Texts::tr("Waiting for data."));

    // Known from the start, so that a recording rescued after a crash carries it too.
    if (!m_options.description.isEmpty())
        m_project->setDescription(m_options.description);
    m_state = State::Waiting;
    try {
        m_project->startRecording(settings);
        m_takes.begin(*m_project);
    } catch (const std::system_error& e) {
        fail(Texts::tr("Unable to start the capture: %1").arg(QString::fromLocal8Bit(e.what())));
        return ExitFailure;
    }
    return std::nullopt;
}

void Recorder::userStop()
{
    if (m_state != State::Waiting && m_state != State::Recording)
        return;
    m_state = State::Stopping;
    note(Texts::tr("Stopping."));
    // Joins the capture; the capture then posts its StoppedRecordingEvent, which saves.
    m_project->stopRecording();
}

void Recorder::recordingStarted(const QDateTime& startTime)
{
    if (m_state == State::Done || m_state == State::Idle)
        return;
    m_project->setStartTime(startTime);
    if (m_state == State::Waiting)
        m_state = State::Recording;
    m_elapsed.start();
    note(Texts::tr("Recording started at %1.").arg(startTime.toString(QStringLiteral("HH:mm:ss"))));
}

void Recorder::universeDataReceived(const bitvector& universes)
{
    for (int u = universes.findFirst(); u != bitvector::npos; u = universes.findNext(u))
        m_activity.set(u);
    m_news = true;
    printProgress();
}

void Recorder::triggerValueReceived(quint32 universe, quint32 value)
{
    m_trigger = std::make_pair(universe, value);
    m_news = true;
    printProgress();
}

void Recorder::printProgress()
{
    // Printed as the capture's reports arrive (at most every 250 ms each), not on a timer
    // of its own: an idle recorder then does not wake for nothing. Reports that the status
    // line holds back are merged into the next one.
    if (!m_news || m_options.quiet || (m_state != State::Waiting && m_state != State::Recording))
        return;
    const bool takes =
        m_options.takes == TakeMode::Consecutive && m_options.stop.kind() != ConditionType::AfterTime;
    QString line = Texts::tr("waiting");
    if (m_state == State::Recording) {
        line = formatElapsed(milliseconds(m_elapsed.elapsed()));
        if (takes)
            line = Texts::tr("take %1").arg(m_takes.take()) + QStringLiteral("  ") + line;
        // A chosen stop time shows its own end; the limit is worth a warning only near it.
        const std::optional<milliseconds> left = shownRemainingTime(recordingLimitMs(), m_elapsed.elapsed());
        if (m_options.stop.kind() != ConditionType::AfterTime && left) {
            const QString leftText = formatElapsed(*left);
            line += QStringLiteral("  ") +
                    (takes ? Texts::tr("new take in %1").arg(leftText) : Texts::tr("%1 left").arg(leftText));
        }
    }
    if (m_recoveryLost)
        line += QStringLiteral("  ") + Texts::tr("no crash recovery");
    if (m_activity.any())
        line += QStringLiteral("  ") +
                Texts::tr("data: %1").arg(UniverseNumbers::formatList(m_activity, m_options.protocol));
    const AbstractRecordCondition& trigger =
        m_state == State::Recording ? static_cast<const AbstractRecordCondition&>(m_options.stop)
                                    : static_cast<const AbstractRecordCondition&>(m_options.start);
    if (m_trigger && trigger.kind() == ConditionType::ChannelValue &&
        m_trigger->first == trigger.triggerUniverse())
        line += QStringLiteral("  ") +
                Texts::tr("trigger %1:%2 = %3")
                    .arg(UniverseNumbers::shownValue(int(m_trigger->first), m_options.protocol))
                    .arg(trigger.triggerChannel() + 1)
                    .arg(m_trigger->second);
    const QString warning = networkWarning();
    if (!warning.isEmpty())
        line += QStringLiteral("  ") + warning;
    // What the status line held back stays for the next line.
    if (!m_status.show(line))
        return;
    m_activity.clear();
    m_news = false;
}

QString Recorder::networkWarning()
{
    const RecordingSession* session = m_project ? m_project->session() : nullptr;
    const AbstractDmxSource* source = session && session->chain() ? session->chain()->source() : nullptr;
    if (const auto statistics = source ? source->statistics() : nullptr) {
        const QStringList warnings = m_watch.update(*statistics);
        if (!warnings.isEmpty()) {
            m_warning = warnings.join(QLatin1Char(' '));
            m_warningShown.start();
        }
    }
    if (m_warning.isEmpty() || m_warningShown.elapsed() >= kWarningShownMs)
        return QString();
    return QStringLiteral("! ") + m_warning;
}

void Recorder::crashRecoveryWriteFailed(const QString& path, const QString& error)
{
    if (m_state == State::Done || m_recoveryLost)
        return;
    m_recoveryLost = true;
    m_news = true;
    fail(Texts::tr("warning: %1")
             .arg(Texts::tr("the recording goes on, but it could not be recovered after a crash: %1 "
                            "cannot be written (%2).")
                      .arg(path, error)));
}

void Recorder::recordingStopped(const StoppedRecordingEvent& event)
{
    if (m_state == State::Done || m_state == State::Idle)
        return;
    m_signals->setStopping();
    m_state = State::Stopping;
    m_project->stopRecording();
    const qint64 duration = m_project->recordingDuration();
    // Empty only when no frame was stored: senders that send on change alone may have
    // sent one frame in a whole recording.
    if (!m_project->store() || !m_project->store()->hasRecords()) {
        fail(event.writeError.isEmpty()
                 ? Texts::tr("Nothing was recorded; no file was written.")
                 : Texts::tr("Nothing could be recorded: %1. No file was written.").arg(event.writeError));
        finish(event.writeError.isEmpty() ? ExitNothingRecorded : ExitFailure);
        return;
    }
    const bool cut = !event.writeError.isEmpty();
    if (cut)
        fail(Texts::tr("Writing the recording failed (%1); it was cut at %2 and is saved up to there.")
                 .arg(event.writeError, formatDuration(milliseconds(event.cutAtMs), 3)));
    const bool maxLengthReached = event.maxLengthReached != 0;
    if (maxLengthReached && m_options.stop.kind() != ConditionType::AfterTime)
        note(QCoreApplication::translate(
                 "RecordingPage", "Maximum length reached. Recording stopped automatically after %1 minutes.")
                 .arg(kMaximumRecordingMs / 60000));
    note(Texts::tr("Recording stopped after %1.").arg(formatDuration(milliseconds(duration), 2)));
    m_takes.discard(); // the capture ended: the readied take stays empty
    const int code = std::max(save(*m_project, m_takes.take()), m_takesCode);
    finish(cut ? std::max<int>(code, ExitFailure) : code);
}

void Recorder::takeFinished(const TakeFinishedEvent& event)
{
    if (m_state == State::Done || m_state == State::Idle)
        return;
    RecordingSessionTakes::FinishedTake take = m_takes.advance(m_project, event);
    if (!take.project)
        return;
    m_elapsed.start();
    // Synced and saved here, while the capture goes on in its own threads; their reports wait.
    RecordingSessionTakes::complete(take);
    note(Texts::tr("Take %1 reached the time limit after %2; take %3 goes on.")
             .arg(take.number)
             .arg(formatDuration(milliseconds(take.project->recordingDuration()), 2))
             .arg(take.number + 1));
    m_takesCode = std::max(m_takesCode, save(*take.project, take.number));
}

int Recorder::save(QuorvelProject& project, int take)
{
    if (!m_options.description.isEmpty())
        project.setDescription(m_options.description);
    const QDateTime start =
        project.metadata().startTime.isValid() ? project.metadata().startTime : QDateTime::currentDateTime();
    const QString requested = m_options.output.isEmpty()
                                  ? RecordingSessionTakes::defaultFileName(start)
                                  : RecordingSessionTakes::takePath(m_options.output, take);
    QString target = requested;
    int code = ExitOk;
    if (!m_options.force && QFileInfo::exists(requested)) {
        // Something took the name while recording: keep the recording beside it rather
        // than replace that file or drop the recording.
        target = RecordingSessionTakes::freePath(requested);
        if (!m_options.output.isEmpty()) {
            fail(requested + QStringLiteral(": ") +
                 Texts::tr("File exists; saving to %1 instead.").arg(target));
            code = ExitFailure;
        }
    }
    if (saveTo(project, target)) {
        m_out << QFileInfo(target).absoluteFilePath() << Qt::endl;
        return code;
    }

    // The working folder goes with the project, so the recording would be lost here.
    QString unsaved = QuorvelProject::keptRecordingsRoot();
    unsaved.chop(1);
    const QString fallback = RecordingSessionTakes::freePath(unsaved + QLatin1Char('/') +
                                                             RecordingSessionTakes::defaultFileName(start));
    if (QDir().mkpath(unsaved) && saveTo(project, fallback)) {
        fail(Texts::tr("The recording was saved to %1 instead.").arg(fallback));
        m_out << fallback << Qt::endl;
        return ExitFailure;
    }
    // Nothing recorded is deleted because a save failed: the streams stay on disk.
    const QString kept = project.keepRecording(unsaved);
    fail(Texts::tr("The recording could not be saved; its data is kept in %1.").arg(kept));
    m_out << kept << Qt::endl;
    return ExitFailure;
}

bool Recorder::saveTo(QuorvelProject& project, const QString& path)
{
    note(Texts::tr("Saving to %1.").arg(path));
    std::unique_ptr<SaveProgress> progress;
    if (!m_options.quiet)
        progress = std::make_unique<SaveProgress>(m_status, path, folderBytes(project.recordingFolderPath()));
    const bool ok = project.save(path, progress.get());
    m_status.finish();
    if (!ok) {
        const QString reason =
            project.lastError().isEmpty() ? Texts::tr("Unable to write the file") : project.lastError();
        fail(path + QStringLiteral(": ") + reason);
    }
    return ok;
}

void Recorder::failedToOpenFile()
{
    if (m_state == State::Done || m_state == State::Idle)
        return;
    fail(failedToOpenText());
    finish(ExitFailure);
}

// Shown even when quiet: it may explain an empty recording.
void Recorder::protocolWarning(const QString& warning)
{
    if (m_state == State::Done || m_state == State::Idle)
        return;
    fail(Texts::tr("warning: %1").arg(warning));
}

void Recorder::failedToStartProtocol(const QString& reason)
{
    if (m_state == State::Done || m_state == State::Idle)
        return;
    fail(failedToStartText());
    if (!reason.isEmpty())
        fail(reason);
    finish(ExitFailure);
}

} // namespace Cli
