#pragma once

#include "quorvelproject.h"
#include "userprompts.h"

#include <QObject>

#include <memory>

class RecordingSessionTakes;
class TakeFinishedEvent;

// The open recording as a document: a new one recorded, opened, saved (whole or only the
// part kept by a trim), recovered and closed; its unsaved changes; and the questions these
// flows ask, through UserPrompts. Announces every change of the recording, so that views
// let go of its store in time. Links no widgets. GUI thread only: the capture threads reach
// it through the session events its owner hands on.
class QuorvelDocument : public QObject
{
    Q_OBJECT
public:
    static const QString kFileExtension; // "tvcap"

    enum class FlowResult
    {
        Done,
        // The user kept the open recording, or a capture runs.
        Declined,
        // The user was told why.
        Failed,
        Cancelled,
    };
    // What a capture's StoppedRecordingEvent left.
    enum class StopResult
    {
        // The stop of a capture kept on the way out: nothing changed.
        Ignored,
        // A recording with content, open and unsaved.
        Finished,
        // Nothing was recorded: the recording is closed.
        Empty,
    };

    // prompts must outlive the document.
    explicit QuorvelDocument(UserPrompts& prompts, QObject* parent = nullptr);
    // A running capture is not thrown away with its folder: it is kept as unsaved work.
    ~QuorvelDocument() override;

    void setPrompts(UserPrompts& prompts) { m_prompts = &prompts; }
    UserPrompts& prompts() const { return *m_prompts; }

    QuorvelProject* project() const { return m_project.get(); }
    bool isDirty() const { return m_project && m_project->isDirty(); }
    // Whether a capture runs: waiting for its start, recording or finishing.
    bool isRecording() const;

    // Records into the open recording, or a new one when none is open; its store is
    // replaced.
    void startRecording(const RecordingSettings& settings);
    // Stops the capture and throws the recorded data away (the description stays), then
    // records again.
    void restartRecording(const RecordingSettings& settings);
    void stopRecording();

    // Opens path in place of the open recording, without asking; a failure or a cancel
    // leaves none open.
    FlowResult open(const QString& path);
    // Opens a left-behind working folder as an unsaved recording, once the open one may be
    // discarded; never while a capture runs. A failure leaves none open.
    FlowResult recover(const QString& folder);
    // Asks for a description when there is none, then for the file; true only when the
    // file was really written. Saves only the kept range when a trim cut the recording.
    bool save();
    // The unsaved-changes question: true when the open recording may be discarded.
    bool mayDiscard();
    // Stops the capture and closes the recording, without asking.
    void close();
    // The description editor over the open recording.
    void editDescription();

    // For when the program ends: stops a running capture and keeps what it recorded in its
    // working folder as an unsaved recording, offered for recovery at the next start; the
    // recording is closed. Its later stop event is ignored. True when one was kept.
    bool keepRunningRecording();
    // For an end that cannot ask (a termination signal): also keeps a finished recording
    // that was never saved. True when one was kept.
    bool keepUnsavedWork();

    // The span a trim keeps, in the open recording's time; a save writes only it when it
    // cuts the recording. Forgotten when the recording changes.
    void trimChanged(const RecordingRange& kept);
    const RecordingRange& keptRange() const { return m_kept; }

    // The file name a save proposes: the recording's own, else the first line of its
    // description, else its start time ("2026-12-13 20-15.tvcap").
    QString proposedFileName(const QString& description) const;

    // The session events of the running capture.
    void recordingStarted(const QDateTime& startTime);
    // The finished take is saved into the documents folder in the background; the running
    // take goes on as the open recording.
    void takeFinished(const TakeFinishedEvent& event);
    // At the capture's StoppedRecordingEvent.
    StopResult recordingStopped();

Q_SIGNALS:
    // Before the recording's store is deleted or replaced: nothing may read it afterwards.
    void recordingAboutToClose();
    // The open recording is now project (null: none).
    void recordingReplaced(QuorvelProject* project);
    void dirtyStateChanged(bool dirty);
    // The open recording's file changed: saved under a name.
    void filePathChanged(const QString& path);
    // A save begins, before its questions.
    void aboutToSave();
    // A file was opened or saved, the takes' background saves included.
    void fileUsed(const QString& path);

private:
    void adopt(std::unique_ptr<QuorvelProject> project);
    // Announces the recording's end and hands it over.
    std::unique_ptr<QuorvelProject> release();
    void closeProject();
    void keepOpenRecording();

    UserPrompts* m_prompts;
    std::unique_ptr<QuorvelProject> m_project;
    // A child: deleted after the project, whose session may write its next take until then.
    RecordingSessionTakes* m_takes;
    RecordingRange m_kept;
    // Captures kept on the way out whose stop event is still to come.
    int m_keptCaptureStops = 0;
};
