#pragma once

#include <QString>
#include <QStringList>

// Checks a recording of dmxsender's "count" pattern: every record of every universe holds
// the frame number in channels 1 and 2 and (frame + channel + universe) in the others, and
// the frame numbers of a universe follow each other without a gap or a repeat, since every
// sent frame changes every channel. Values read at random times must be whole frames too.
struct CountCheck
{
    qint64 universes = 0;
    qint64 records = 0;
    qint64 lost = 0;      // frame numbers skipped between consecutive records
    qint64 doubled = 0;   // a frame number stored twice in a row
    qint64 badValues = 0; // records or looked-up frames that are no frame of the pattern
    // With the working streams: frames the capture took in one millisecond, of which a
    // trimmed save keeps the newest, and the capture's own gaps and repeats.
    qint64 collapsed = 0;
    qint64 captureLost = 0, captureDoubled = 0;
    qint64 durationMs = 0;
    QString error;     // the file could not be read
    QStringList where; // the first gaps and repeats: universe, time, step

    bool passed() const
    {
        return error.isEmpty() && records > 0 && lost == 0 && doubled == 0 && badValues == 0;
    }
    QString text() const;
    QByteArray toJson() const;
    static CountCheck fromJson(const QByteArray& json);
};

// firstIndex: the universe index the sender's first universe is recorded as. workingFolder,
// when given, holds the streams as captured, of which path is a trimmed save: the capture
// is checked whole, and the file's gaps are allowed only where the capture took the
// missing frame in the same millisecond as the frame kept.
CountCheck checkCountRecording(const QString& path, int firstIndex, const QString& workingFolder = QString());
