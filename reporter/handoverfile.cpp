#include "handoverfile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

HandOverFile HandOverFile::read(const QString& path)
{
    HandOverFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_5_15);

    QString dumpPath;
    stream >> dumpPath;
    if (stream.status() != QDataStream::Ok)
        return result;
    result.dumpPath = dumpPath;

    QDateTime crashTime;
    stream >> crashTime;
    if (stream.status() != QDataStream::Ok)
        return result;
    result.crashTime = crashTime;

    // Read element by element: the count is not trusted to size anything.
    quint32 count = 0;
    stream >> count;
    QStringList log;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QString line;
        stream >> line;
        if (stream.status() != QDataStream::Ok)
            return result;
        log.append(line);
    }
    if (stream.status() == QDataStream::Ok)
        result.outputLog = log;
    return result;
}

bool HandOverFile::isFileInFolder(const QString& path, const QString& folder)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isAbsolute() || info.isSymLink() || !info.isFile())
        return false;
    const QString canonicalFolder = QDir(folder).canonicalPath();
    return !canonicalFolder.isEmpty() && QDir(info.absolutePath()).canonicalPath() == canonicalFolder;
}
