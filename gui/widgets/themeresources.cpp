#include "themeresources.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initialiseQuorvelResources()
{
    Q_INIT_RESOURCE(quorvel_resources);
}

namespace ThemeResources {

QString darkTheme()
{
    return QStringLiteral("dark");
}

QString lightTheme()
{
    return QStringLiteral("light");
}

void initialise()
{
    static const bool done = [] {
        initialiseQuorvelResources();
        return true;
    }();
    Q_UNUSED(done)
}

void apply(const QString& theme)
{
    const QString folder = theme == lightTheme() ? lightTheme() : darkTheme();
    QDir::setSearchPaths(QStringLiteral("tvrn"), {QStringLiteral(":/") + folder, QStringLiteral(":/")});
}

int registerFonts()
{
    int added = 0;
    const QFileInfoList fonts = QDir(QStringLiteral("tvrn:/fonts")).entryInfoList(QDir::Files);
    for (const QFileInfo& info : fonts) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (QFontDatabase::addApplicationFontFromData(file.readAll()) >= 0)
            ++added;
    }
    return added;
}

} // namespace ThemeResources
