#pragma once

#include "cliarguments.h"
#include "commandoption.h"

#include <QCommandLineParser>
#include <QVector>

namespace Cli {

// A usage error with its message.
inline ParseOutcome parseError(const QString& message)
{
    return {ParseStatus::Error, message};
}

// A command's arguments read against its options from the command table, for the
// command's parse function to take apart. Every command reads --help and -h as well.
class ArgumentValues
{
public:
    // Reads args (those after the command's name) taking at most maxPositional positional
    // arguments. Ok when they read and --help was not given.
    ParseOutcome parse(const QVector<CommandOption>& options, int maxPositional, const QStringList& args);

    // By the option's long name.
    bool isSet(const QString& name) const;
    QString value(const QString& name) const;
    QStringList positional() const;

    // The first positional argument as the recording file; an error without one.
    ParseOutcome requireFile(QString* file) const;
    // --NAME as a TIME where given (untouched otherwise); an error naming the option when
    // it does not read.
    ParseOutcome readTime(const QString& name, std::optional<std::chrono::milliseconds>* out) const;

private:
    QCommandLineParser m_parser;
};

} // namespace Cli
