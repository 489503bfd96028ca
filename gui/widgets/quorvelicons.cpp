#include "quorvelicons.h"

QString quorvelIconPath(const QString& baseName, QIcon::Mode mode)
{
    const auto path = [&baseName](const char* suffix) -> QString {
        return QStringLiteral("tvrn:/icons/") + baseName + QLatin1String(suffix);
    };
    switch (mode) {
    case QIcon::Normal:
        return path("_normal.svg");
    case QIcon::Disabled:
        return path("_disabled.svg");
    case QIcon::Active:
        return path("_hover.svg");
    case QIcon::Selected:
        break;
    }
    return {};
}

QIcon quorvelIcon(const QString& baseName, const QList<QIcon::Mode>& modes)
{
    QIcon icon;
    for (const QIcon::Mode mode : modes) {
        const QString file = quorvelIconPath(baseName, mode);
        if (!file.isEmpty())
            icon.addFile(file, QSize(), mode, QIcon::Off);
    }
    return icon;
}

const QStringList& quorvelIconNames()
{
    static const QStringList names = {
        QStringLiteral("restart_recording"),
        QStringLiteral("save_recording"),
        QStringLiteral("metadata"),
        QStringLiteral("exit_project"),
        QStringLiteral("help"),
        QStringLiteral("theme"),
        QStringLiteral("close"),
        QStringLiteral("zoom_to_fit"),
        QStringLiteral("information"),
        QStringLiteral("play"),
        QStringLiteral("pause"),
        QStringLiteral("stop"),
        QStringLiteral("fast_forward"),
        QStringLiteral("rewind"),
        QStringLiteral("undo"),
        QStringLiteral("redo"),
        QStringLiteral("commit"),
        QStringLiteral("cancel"),
        QStringLiteral("trim"),
    };
    return names;
}
