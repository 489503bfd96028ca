// The man page and the bash completion against the command table: every command and each of
// its options must be documented and completed, and nothing the program lacks may be.
#include "commandhelp.h"
#include "commandtable.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace Cli;

namespace {

// Reads a file relative to the source directory compiled into the test. It returns an empty string
// when the file cannot be opened, and initTestCase treats that as a failure.
QString readSource(const QString& relative)
{
    QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/") + relative);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The man page's text of a command: from its ".SS" heading to the next heading.
QString manSection(const QString& page, const QString& command)
{
    // The optional quote allows quoted headings. The \b stops a command from matching a longer
    // heading that starts with its name. The name goes into the pattern unescaped, which suits
    // plain lowercase names.
    const QRegularExpression heading(QStringLiteral("^\\.SS \"?%1\\b").arg(command),
                                     QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = heading.match(page);
    if (!m.hasMatch())
        return QString();
    const QRegularExpression next(QStringLiteral("^\\.S[SH] "), QRegularExpression::MultilineOption);
    // The section ends at the next .SS or .SH heading. When there is none, mid with -1 takes the
    // rest of the page.
    const int end = page.indexOf(next, m.capturedEnd());
    return page.mid(m.capturedStart(), end < 0 ? -1 : end - m.capturedStart());
}

// Collects every lowercase .SS heading name, sorted so it can be compared with the command table
// regardless of order.
QStringList manCommands(const QString& page)
{
    QStringList names;
    const QRegularExpression heading(QStringLiteral("^\\.SS \"?([a-z]+)"),
                                     QRegularExpression::MultilineOption);
    for (auto it = heading.globalMatch(page); it.hasNext();)
        names << it.next().captured(1);
    names.sort();
    return names;
}

// "--to" written in roff, and not as the start of a longer name such as --total.
bool manNames(const QString& section, const QString& spelling)
{
    // Roff writes each hyphen as \-, so "--to" is searched for as \-\-to. The lookahead rejects a
    // following letter, digit or \-, so \-\-total or \-\-to\-end do not count.
    QString roff = spelling;
    roff.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    const QRegularExpression word(QRegularExpression::escape(roff) + QStringLiteral("(?![A-Za-z0-9]|\\\\-)"));
    return word.match(section).hasMatch();
}

// The option names that `case $prev in` takes a value after, so that neither a command nor
// a file is offered in their place.
QStringList completedValueOptions(const QString& script)
{
    // Only the text from the first "case $prev in" to the next "esac" is searched. If either is
    // missing, the list is empty and every value-taking option is reported.
    const int start = script.indexOf(QStringLiteral("case $prev in"));
    const int end = script.indexOf(QStringLiteral("esac"), start);
    QStringList names;
    if (start < 0 || end < 0)
        return names;
    // Matches case labels that begin with a dash, such as "-o|--output)", including labels
    // continued over lines with backslashes. Splitting on pipes, whitespace and backslashes yields
    // each option name.
    const QRegularExpression pattern(QStringLiteral("^\\s*(-[-a-z| \\\\\\n]*)\\)"),
                                     QRegularExpression::MultilineOption);
    for (auto it = pattern.globalMatch(script.mid(start, end - start)); it.hasNext();) {
        const QString alternatives = it.next().captured(1);
        for (const QString& name :
             alternatives.split(QRegularExpression(QStringLiteral("[|\\s\\\\]+")), Qt::SkipEmptyParts))
            names << name;
    }
    return names;
}

} // namespace

class TestCliDocumentation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void commands();
    void options_data();
    void options();
    void helpShowsEveryOption_data();
    void helpShowsEveryOption();

private:
    // What the completion script offers for the words, the last one being completed.
    QStringList completions(const QStringList& words) const;

    QString m_manPage;
    QString m_completion;
    // Set only when the system bash-completion is installed. Without it, the completion checks are
    // skipped after the man-page checks have run.
    bool m_bashCompletion = false;
};

void TestCliDocumentation::initTestCase()
{
    m_manPage = readSource(QStringLiteral("man/quorvel-cli.1"));
    m_completion = readSource(QStringLiteral("completion/quorvel-cli"));
    QVERIFY(!m_manPage.isEmpty() && !m_completion.isEmpty());
    m_bashCompletion = QFile::exists(QStringLiteral("/usr/share/bash-completion/bash_completion"));
}

QStringList TestCliDocumentation::completions(const QStringList& words) const
{
    // Sources bash_completion and then the script passed as $1, and exits with 1 if either fails.
    // The remaining arguments become COMP_WORDS with the cursor on the last word. The function is
    // called with the current and previous word, and COMPREPLY is printed one per line. For
    // {"quorvel-cli", ""} COMP_CWORD is 1.
    const QString script = QStringLiteral(
        "source /usr/share/bash-completion/bash_completion && source \"$1\" || exit 1; shift; "
        "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMP_LINE=\"$*\"; COMP_POINT=${#COMP_LINE}; "
        "_quorvel_cli quorvel-cli \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"; "
        "printf '%s\\n' \"${COMPREPLY[@]}\"");
    QProcess bash;
    // The "bash" argument fills $0, so the completion file lands in $1 and the words follow it.
    bash.start(QStringLiteral("bash"),
               QStringList{QStringLiteral("-c"), script, QStringLiteral("bash"),
                           QStringLiteral(QUORVEL_SOURCE_DIR "/completion/quorvel-cli")} +
                   words);
    // On a failure or timeout, a single entry holding bash's standard error is returned, so the
    // QCOMPARE failure shows why.
    if (!bash.waitForFinished(30000) || bash.exitCode() != 0)
        return {QStringLiteral("<bash failed: %1>").arg(QString::fromUtf8(bash.readAllStandardError()))};
    QStringList lines =
        QString::fromUtf8(bash.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

void TestCliDocumentation::commands()
{
    QStringList names;
    for (const Command& command : commandTable())
        names << command.name;
    names.sort();
    QCOMPARE(manCommands(m_manPage), names);
    if (!m_bashCompletion)
        QSKIP("bash-completion is not installed (scripts/install-deps.sh)");
    // An empty word after the program name must complete to exactly the command names.
    QCOMPARE(completions({QStringLiteral("quorvel-cli"), QString()}), names);
}

void TestCliDocumentation::options_data()
{
    QTest::addColumn<QString>("command");
    for (const Command& command : commandTable())
        QTest::newRow(qPrintable(command.name)) << command.name;
}

void TestCliDocumentation::options()
{
    QFETCH(QString, command);
    const Command* c = findCommand(command);
    QVERIFY(c);
    const QString section = manSection(m_manPage, command);
    const QStringList valueOptions = completedValueOptions(m_completion);
    // --help is expected among the completions next to each option's long name.
    QStringList longNames{QStringLiteral("--help")};
    QStringList undocumented;
    QStringList valuesNotTaken;
    for (const CommandOption& option : c->options) {
        // Every spelling of an option must appear in the command's man section. A spelling that
        // takes a value must also be a case label, so completion offers no command or file after
        // it.
        for (const QString& spelling : option.spellings()) {
            if (!manNames(section, spelling))
                undocumented << spelling;
            if (option.takesValue() && !valueOptions.contains(spelling))
                valuesNotTaken << spelling;
        }
        longNames << QStringLiteral("--") + option.longName();
    }
    QVERIFY2(undocumented.isEmpty(),
             qPrintable(QStringLiteral("not in the man page: ") + undocumented.join(' ')));
    QVERIFY2(valuesNotTaken.isEmpty(),
             qPrintable(QStringLiteral("completion offers no value after: ") + valuesNotTaken.join(' ')));
    longNames.sort();
    if (!m_bashCompletion)
        QSKIP("bash-completion is not installed (scripts/install-deps.sh)");
    // Completing "--" after the command must offer exactly the sorted long names, with nothing
    // extra and nothing missing.
    QCOMPARE(completions({QStringLiteral("quorvel-cli"), command, QStringLiteral("--")}), longNames);
}

void TestCliDocumentation::helpShowsEveryOption_data()
{
    // Reuses the same rows, one per command in the table.
    options_data();
}

void TestCliDocumentation::helpShowsEveryOption()
{
    QFETCH(QString, command);
    const Command* c = findCommand(command);
    QVERIFY(c);
    const QString help = helpText(command);
    // Wrapped, each option's text is whole and in order, and its lines keep to the width.
    const QString flowing = help.simplified();
    for (const CommandOption& option : c->options) {
        const QString entry = option.synopsis() + QLatin1Char(' ') +
                              QCoreApplication::translate("QuorvelCli", option.description);
        QVERIFY2(flowing.contains(entry.simplified()), qPrintable(entry));
    }
    // The options block runs from the first "Options:" line to the next blank line, and only its
    // lines are held to 88 characters.
    const QString options =
        help.section(QStringLiteral("Options:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    for (const QString& line : options.split(QLatin1Char('\n')))
        QVERIFY2(line.size() <= 88, qPrintable(line));
}

QTEST_GUILESS_MAIN(TestCliDocumentation)
#include "tst_clidocumentation.moc"
