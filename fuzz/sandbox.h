#pragma once

#include "fuzzsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

namespace Fuzz {

// A private folder for the targets that write files. Anything that appears in it
// outside the places the code under test may write is a finding.
class Sandbox
{
public:
    Sandbox() { FUZZ_CHECK(m_dir.isValid()); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Aborts when a file or folder exists below the sandbox that is neither one of
    // allowed (relative paths), inside one of them, nor a folder on the way to one.
    void checkOnly(const QStringList& allowed) const
    {
        QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        const QDir root(m_dir.path());
        while (it.hasNext()) {
            const QString relative = root.relativeFilePath(it.next());
            bool ok = false;
            for (const QString& a : allowed)
                ok = ok || relative == a || relative.startsWith(a + QLatin1Char('/')) ||
                     (it.fileInfo().isDir() && !it.fileInfo().isSymLink() &&
                      a.startsWith(relative + QLatin1Char('/')));
            if (!ok) {
                std::fprintf(stderr, "written outside the allowed places: %s\n", qPrintable(relative));
                std::abort();
            }
        }
    }

private:
    QTemporaryDir m_dir;
};

} // namespace Fuzz
