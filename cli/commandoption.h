#pragma once

#include <QString>
#include <QStringList>

namespace Cli {

// One option of a command, as the parser, the command's help and the documentation check
// read it.
struct CommandOption
{
    QStringList names;         // one-letter names first: {"p", "protocol"}
    QString valueName;         // "FILE", "artnet|sacn"; empty for a flag
    const char* description{}; // QT_TRANSLATE_NOOP("QuorvelCli", ...)

    bool takesValue() const { return !valueName.isEmpty(); }
    // "protocol": the name the parse code asks for.
    QString longName() const { return names.constLast(); }
    // The names as typed: "-p", "--protocol".
    QStringList spellings() const;
    // "-p, --protocol artnet|sacn", as the help lists it.
    QString synopsis() const;
};

} // namespace Cli
