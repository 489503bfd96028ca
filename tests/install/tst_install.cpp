/*
 * Installs the build with CMake into a fresh prefix once, in initTestCase, and then checks what
 * the installed tree offers. It checks that the programs start, that the monitor and reporter sit
 * in their own folder, that icons match their size folders, and that the recording file type is
 * recognized. It also checks that man pages render without warnings and that each command listed
 * by --help has both a man-page heading and a bash completion. Every test relies on initTestCase
 * having run first, since it fills the prefix and points XDG_DATA_DIRS at it before QMimeDatabase
 * is first used. Child processes all run through runInstalled with the CliRunner's environment,
 * and completions() drives the installed bash completion function inside a child bash.
 */
#include "clitestsupport.h"
#include "quorvelcrashservices.h"
#include "quorvelproject.h"

#include <QDirIterator>
#include <QImageReader>
#include <QMimeDatabase>
#include <QRegularExpression>

// Installs the build into a prefix and checks what a user of the installation meets.
class TestInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void programsRun();
    void monitorFoundWhereInstalled();
    void iconsMatchTheirSizes();
    void recordingFileType();
    void manPagesRender_data();
    void manPagesRender();
    void everyCommandDocumented();
    void completion_data();
    void completion();

private:
    // Joins INSTALL_PREFIX and an optional relative path with one slash, so prefix("bin") gives
    // INSTALL_PREFIX followed by "/bin", and prefix() gives the prefix itself.
    static QString prefix(const QString& relative = QString())
    {
        return QStringLiteral(INSTALL_PREFIX) +
               (relative.isEmpty() ? QString() : QLatin1Char('/') + relative);
    }
    // Runs any program found through the given environment, not only installed ones: cmake, gzip,
    // man and bash all go through here, and the result's exitCode, crashed, out and err come from
    // CliRunner::finish.
    CliResult runInstalled(const QString& program, const QStringList& args,
                           const QProcessEnvironment& env) const;
    // Returns only gzip's standard output and never looks at its exit code, so a caller learns of
    // trouble only through text that is missing.
    QByteArray gunzip(const QString& path) const;
    // What bash completes for the words, the last one being completed.
    QStringList completions(const QStringList& words) const;

    // Supplies the command-line runs, the work folder and the environment that every child process
    // started here inherits.
    CliRunner m_cli;
};

CliResult TestInstall::runInstalled(const QString& program, const QStringList& args,
                                    const QProcessEnvironment& env) const
{
    QProcess p;
    p.setProcessEnvironment(env);
    // start() only launches the process; the finished result is whatever CliRunner::finish
    // collects from it.
    p.start(program, args);
    return CliRunner::finish(p);
}

QByteArray TestInstall::gunzip(const QString& path) const
{
    return runInstalled(QStringLiteral("gzip"), {QStringLiteral("-dc"), path}, m_cli.environment()).out;
}

void TestInstall::initTestCase()
{
    QVERIFY(m_cli.isValid());
    // Clearing the prefix first means each run tests only what this install writes, not files left
    // from an earlier run; removeRecursively also succeeds when the folder does not exist yet.
    QVERIFY(QDir(prefix()).removeRecursively());
    // Copies the built tree at INSTALL_BUILD_DIR into the prefix, and its standard error becomes
    // the failure message if the install fails.
    const CliResult r = runInstalled(QStringLiteral(INSTALL_CMAKE),
                                     {QStringLiteral("--install"), QStringLiteral(INSTALL_BUILD_DIR),
                                      QStringLiteral("--prefix"), prefix()},
                                     m_cli.environment());
    QVERIFY2(r.exitCode == 0 && !r.crashed, r.err.constData());
    // The installed file type must be the one QMimeDatabase reads on first use below.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(prefix(QStringLiteral("share"))));
}

void TestInstall::programsRun()
{
    const CliResult cli = m_cli.run({QStringLiteral("--version")});
    QCOMPARE(cli.exitCode, 0);
    // The CLI's version output must contain the version string compiled into this test.
    QVERIFY2(cli.out.contains(QUORVEL_VERSION), cli.out.constData());

    // A private runtime folder keeps the single-instance lock off any running recorder.
    QProcessEnvironment env = m_cli.environment();
    // The offscreen platform lets the GUI program start without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // --help ends in exit() from the option parser, before main's objects are destroyed,
    // so a sanitizer build's leak check would report them.
    if (env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    const CliResult gui =
        runInstalled(prefix(QStringLiteral("bin/quorvel")), {QStringLiteral("--help")}, env);
    QVERIFY2(gui.exitCode == 0 && !gui.crashed, gui.err.constData());
    // The GUI's own help must list --developer, which the CLI's help is not checked for.
    QVERIFY2(gui.out.contains("--developer"), gui.out.constData());
}

void TestInstall::monitorFoundWhereInstalled()
{
    const QString folder =
        QuorvelCrashServices::monitorFolderFor(prefix(QStringLiteral("bin")), QStringLiteral("nerrit"));
    // The monitor starts the reporter from beside itself.
    for (const char* program : {"tavrin_monitor", "tavrin_reporter"})
        QVERIFY2(QFileInfo(folder + QLatin1Char('/') + QLatin1String(program)).isExecutable(), program);
    // The monitor must not also be installed directly in bin; it belongs only in the folder
    // computed above.
    QVERIFY(!QFileInfo::exists(prefix(QStringLiteral("bin/tavrin_monitor"))));
}

void TestInstall::iconsMatchTheirSizes()
{
    // Themes pick a PNG by its folder's name; a drawing rendered at another size is blurred.
    const QString hicolor = prefix(QStringLiteral("share/icons/hicolor"));
    QDirIterator it(hicolor, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The first path part below hicolor names the size, so 48x48/apps/quorvel.png gives
        // "48x48"; a PNG in any folder not named width x height fails the comparison below.
        const QString sizeFolder = QDir(hicolor).relativeFilePath(path).section(QLatin1Char('/'), 0, 0);
        // QImageReader reads the size from the header; an unreadable file gives -1x-1, which never
        // matches a folder name.
        const QSize size = QImageReader(path).size();
        QCOMPARE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), sizeFolder);
    }
    // Beyond matching their sizes, the application and the recording type must each have both a
    // 48x48 PNG and a scalable SVG.
    for (const char* icon :
         {"48x48/apps/quorvel.png", "48x48/mimetypes/application-x-quorvel-recording.png",
          "scalable/apps/quorvel.svg", "scalable/mimetypes/application-x-quorvel-recording.svg"})
        QVERIFY2(QFileInfo::exists(hicolor + QLatin1Char('/') + QLatin1String(icon)), icon);
}

void TestInstall::recordingFileType()
{
    const QString type = QStringLiteral("application/x-quorvel-recording");
    QFile named(m_cli.work(QStringLiteral("show.tvcap")));
    QFile unnamed(m_cli.work(QStringLiteral("show")));
    QFile other(m_cli.work(QStringLiteral("other")));
    for (QFile* file : {&named, &unnamed})
        QVERIFY(file->open(QIODevice::WriteOnly) && QuorvelProjectHeader().write(*file));
    // Filled with bytes that are not a recording header, so content matching has something it must
    // reject.
    QVERIFY(other.open(QIODevice::WriteOnly) && other.write(QByteArray(22, 'C')) == 22);
    // Closing flushes the files before QMimeDatabase reads them.
    for (QFile* file : {&named, &unnamed, &other})
        file->close();

    const QMimeDatabase db;
    // MatchExtension looks only at the name, so this checks the installed .tvcap glob.
    QCOMPARE(db.mimeTypeForFile(named.fileName(), QMimeDatabase::MatchExtension).name(), type);
    // A renamed recording is still known by its header.
    QCOMPARE(db.mimeTypeForFile(unnamed.fileName(), QMimeDatabase::MatchContent).name(), type);
    // The header match must not claim arbitrary content.
    QVERIFY(db.mimeTypeForFile(other.fileName(), QMimeDatabase::MatchContent).name() != type);
    // The icon name must equal the base name of the mimetypes icons that iconsMatchTheirSizes
    // requires.
    QCOMPARE(db.mimeTypeForName(type).iconName(), QStringLiteral("application-x-quorvel-recording"));
}

void TestInstall::manPagesRender_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("quorvel") << QStringLiteral("quorvel.1.gz");
    QTest::newRow("quorvel-cli") << QStringLiteral("quorvel-cli.1.gz");
}

void TestInstall::manPagesRender()
{
    QFETCH(QString, page);
    // As lintian runs man: every groff warning lands on standard error.
    const CliResult r = runInstalled(QStringLiteral("man"),
                                     {QStringLiteral("--warnings"), QStringLiteral("-E"),
                                      QStringLiteral("UTF-8"), QStringLiteral("-l"), QStringLiteral("-Tutf8"),
                                      QStringLiteral("-Z"), prefix(QStringLiteral("share/man/man1/")) + page},
                                     m_cli.environment());
    // A zero exit code is not enough: any text on standard error fails the page, and empty output
    // means nothing was rendered.
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QVERIFY(!r.out.isEmpty());
}

void TestInstall::everyCommandDocumented()
{
    // The commands as the program lists them under "Commands:".
    const CliResult help = m_cli.run({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    const QString text = QString::fromUtf8(help.out);
    // Keeps the text after the first "Commands:" line up to the first blank line; each line there
    // begins with a command name.
    const QString section =
        text.section(QStringLiteral("Commands:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    QStringList commands;
    for (const QString& line : section.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        commands << line.simplified().section(QLatin1Char(' '), 0, 0);
    // Without this check, a help text that lost its "Commands:" header would give an empty list
    // and the loop below would pass while proving nothing.
    QVERIFY(commands.contains(QStringLiteral("record")));

    const QString manPage =
        QString::fromUtf8(gunzip(prefix(QStringLiteral("share/man/man1/quorvel-cli.1.gz"))));
    // Completing an empty word right after the program name lists all the top-level candidates.
    const QStringList completed = completions({QStringLiteral("quorvel-cli"), QString()});
    for (const QString& command : commands) {
        // The heading is a .SS line starting with the command, optionally quoted. The \b stops
        // "record" from matching a heading "recorder", and MultilineOption lets ^ match at each
        // line start.
        const QRegularExpression heading(QStringLiteral("^\\.SS \"?%1\\b").arg(command),
                                         QRegularExpression::MultilineOption);
        QVERIFY2(heading.match(manPage).hasMatch(), qPrintable(command));
        QVERIFY2(completed.contains(command), qPrintable(command));
    }
}

QStringList TestInstall::completions(const QStringList& words) const
{
    // Sources the system bash_completion and then the installed script, then sets the variables
    // bash fills during completion: the words, the index of the last word, the line and the cursor
    // at its end. It calls _quorvel_cli with the current and previous word and prints COMPREPLY
    // one per line.
    const QString script = QStringLiteral(
        "source /usr/share/bash-completion/bash_completion && source \"$1\" || exit 1; shift; "
        "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMP_LINE=\"$*\"; COMP_POINT=${#COMP_LINE}; "
        "_quorvel_cli quorvel-cli \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"; "
        "printf '%s\\n' \"${COMPREPLY[@]}\"");
    // With bash -c, "bash" becomes $0 and the completion file $1; the words follow as $2 onwards,
    // and the script's shift moves them into $@.
    const QStringList args{QStringLiteral("-c"), script, QStringLiteral("bash"),
                           prefix(QStringLiteral("share/bash-completion/completions/quorvel-cli"))};
    const CliResult r = runInstalled(QStringLiteral("bash"), args + words, m_cli.environment());
    // Failure only warns; the empty or partial list returned then fails the caller's comparison.
    if (r.exitCode != 0 || !r.err.isEmpty())
        qWarning("completion failed: %s", r.err.constData());
    // An empty COMPREPLY still makes printf print one blank line, and SkipEmptyParts drops it, so
    // no candidates gives an empty list.
    QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorting makes comparisons independent of the order the script produces.
    lines.sort();
    return lines;
}

void TestInstall::completion_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("expected");
    // The expected lists are written sorted, because completions() sorts its result.
    QTest::newRow("main options") << QStringList{"quorvel-cli", "--"} << QStringList{"--help", "--version"};
    // The empty last word means completing a fresh word after -p.
    QTest::newRow("record protocols")
        << QStringList{"quorvel-cli", "record", "-p", ""} << QStringList{"artnet", "random", "sacn"};
    QTest::newRow("play sends no test source")
        << QStringList{"quorvel-cli", "play", "--protocol", ""} << QStringList{"artnet", "sacn"};
    QTest::newRow("export formats") << QStringList{"quorvel-cli", "export", "--format", ""}
                                    << QStringList{"csv", "ola"};
    QTest::newRow("options of the command")
        << QStringList{"quorvel-cli", "trim", "--f"} << QStringList{"--force", "--from"};
    // Options are still offered after a positional file argument.
    QTest::newRow("options after the file")
        << QStringList{"quorvel-cli", "info", "x.tvcap", "--"} << QStringList{"--help", "--json", "--stats"};
}

void TestInstall::completion()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, expected);
    // Fails with a clear message instead of a confusing empty completion list, since the script
    // sources this file first.
    QVERIFY2(QFileInfo::exists(QStringLiteral("/usr/share/bash-completion/bash_completion")),
             "bash-completion is not installed (scripts/install-deps.sh)");
    QCOMPARE(completions(words), expected);
}

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
