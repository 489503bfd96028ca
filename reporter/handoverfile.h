#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The file the crash monitor leaves for the reporter: a QDataStream (Qt 5.15 default
// version) with the dump path, the crash time and the crashed program's last output lines.
// It comes from outside, so every path in it is checked before it is used.
class HandOverFile
{
public:
    QString dumpPath;
    QDateTime crashTime;
    QStringList outputLog;

    // A field that cannot be read, and every field after it, stays empty; a list element
    // that cannot be read empties the whole list.
    static HandOverFile read(const QString& path);

    // Whether path is a regular file (not a link, not a folder) directly inside folder:
    // only such a file is packed or deleted.
    static bool isFileInFolder(const QString& path, const QString& folder);
};
