#include "recoverablerecording.h"

#include "workingfolder.h"

#include <QDir>

#include <algorithm>

QList<RecoverableRecording> RecoverableRecording::find()
{
    QList<RecoverableRecording> list;
    for (const QString& root : {QuorvelProject::workingFoldersRoot(), QuorvelProject::keptRecordingsRoot()}) {
        const QFileInfoList folders = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& info : folders) {
            const QString folder = info.absoluteFilePath();
            if (WorkingFolder::isHeldByLiveProcess(folder) || !QuorvelProject::holdsUnsavedRecording(folder))
                continue;
            list.append({info.fileName(), folder, QuorvelProject::rebuildMetadata(folder)});
        }
    }
    // Unknown start times last; the order is only for the reader.
    std::stable_sort(list.begin(), list.end(),
                     [](const RecoverableRecording& a, const RecoverableRecording& b) {
                         const QDateTime& x = a.metadata.startTime;
                         const QDateTime& y = b.metadata.startTime;
                         return x.isValid() && (!y.isValid() || x < y);
                     });
    return list;
}

std::optional<RecoverableRecording> RecoverableRecording::match(const QList<RecoverableRecording>& list,
                                                                const QString& text)
{
    QString wanted = text.trimmed().toLower();
    if (wanted.startsWith(QLatin1Char('{')))
        wanted.remove(0, 1);
    if (wanted.endsWith(QLatin1Char('}')))
        wanted.chop(1);
    if (wanted.size() < 4)
        return std::nullopt;
    std::optional<RecoverableRecording> found;
    for (const RecoverableRecording& r : list) {
        QString id = r.id.toLower();
        id.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        if (id == wanted)
            return r;
        if (id.startsWith(wanted)) {
            if (found)
                return std::nullopt; // ambiguous
            found = r;
        }
    }
    return found;
}
