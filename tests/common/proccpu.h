#pragma once

#include <QFile>
#include <QList>
#include <QString>

#include <unistd.h>

// utime + stime, in seconds, from a /proc stat file: /proc/<pid>/stat for a whole
// process, /proc/<pid>/task/<tid>/stat for one thread; 0 when it cannot be read.
inline double procStatCpuSeconds(const QString& statPath)
{
    QFile f(statPath);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = f.readAll();
    // Fields after the parenthesised name: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}
