#pragma once

#include "quorvelproject.h"

#include <QList>
#include <QString>

// A recording that a crashed or killed recorder left unsaved in its working folder. Found
// among the working folders and the folders kept after failed saves; a folder that a live
// process holds is never listed. GUI (main) thread.
struct RecoverableRecording
{
    QString id;         // the folder's name: the recording's braced identity
    QString folderPath; // absolute
    RecordingMetadata metadata;

    // Oldest first.
    static QList<RecoverableRecording> find();
    // The recording whose id is text, with or without braces, or starts with it (at least
    // four characters, and only when one recording matches); none otherwise.
    static std::optional<RecoverableRecording> match(const QList<RecoverableRecording>& list,
                                                     const QString& text);
};
