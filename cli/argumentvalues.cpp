#include "argumentvalues.h"

#include <QCoreApplication>

namespace Cli {

namespace {
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(QuorvelCli)
};
} // namespace

ParseOutcome ArgumentValues::parse(const QVector<CommandOption>& options, int maxPositional,
                                   const QStringList& args)
{
    for (const CommandOption& option : options) {
        m_parser.addOption(option.takesValue()
                               ? QCommandLineOption(option.names, QString(), QStringLiteral("value"))
                               : QCommandLineOption(option.names, QString()));
    }
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    m_parser.addOption(help);
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // The parser expects the program's name first.
    if (!m_parser.parse(QStringList{QStringLiteral("quorvel-cli")} + args))
        return parseError(m_parser.errorText());
    if (m_parser.isSet(help))
        return {ParseStatus::Help, QString()};
    const QStringList extra = m_parser.positionalArguments().mid(maxPositional);
    if (!extra.isEmpty())
        return parseError(Texts::tr("Unexpected argument '%1'.").arg(extra.constFirst()));
    return {};
}

bool ArgumentValues::isSet(const QString& name) const
{
    return m_parser.isSet(name);
}

QString ArgumentValues::value(const QString& name) const
{
    return m_parser.value(name);
}

QStringList ArgumentValues::positional() const
{
    return m_parser.positionalArguments();
}

ParseOutcome ArgumentValues::requireFile(QString* file) const
{
    const QStringList list = positional();
    if (list.isEmpty() || list.constFirst().isEmpty())
        return parseError(Texts::tr("No recording file given."));
    *file = list.constFirst();
    return {};
}

ParseOutcome ArgumentValues::readTime(const QString& name,
                                      std::optional<std::chrono::milliseconds>* out) const
{
    if (!isSet(name))
        return {};
    const QString text = value(name);
    const std::optional<std::chrono::milliseconds> ms = parseTime(text);
    if (!ms)
        return parseError(
            Texts::tr("--%1: '%2' is not a time such as 90, 3m30s, 1:30.5 or 13000.").arg(name, text));
    *out = ms;
    return {};
}

} // namespace Cli
