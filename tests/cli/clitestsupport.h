/*
 * Runs the built command-line program in a child process whose home and XDG folders all lie inside
 * one temporary folder, so its settings and data stay apart from the user's. CliRunner creates
 * that folder tree and the environment that points at it. start launches the process, optionally
 * behind a prefix command. finish waits for it and gathers its exit and output into a CliResult,
 * and run does both in turn. waitForError watches a still-running process's standard error, while
 * infoJson and numbers parse what the program prints.
 */
#pragma once

// Runs the built quorvel-cli as a separate process with a private home, so recordings'
// working folders and settings never touch the real user's.

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

struct CliResult
{
    // Stays -1 until finish reads the real exit code.
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

class CliRunner
{
public:
    CliRunner()
    {
        for (const char* sub : {"config", "data", "cache", "runtime", "work"})
            QDir(m_home.path()).mkpath(QString::fromLatin1(sub));
        // Only the owner may use the runtime folder, as the XDG rules for XDG_RUNTIME_DIR require.
        QFile::setPermissions(path("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    bool isValid() const { return m_home.isValid(); }
    // Inside the private home; the program's working folder is "work".
    QString path(const QString& name) const { return m_home.filePath(name); }
    QString work(const QString& name) const { return path(QStringLiteral("work/") + name); }
    // Where the program keeps its data (working folders, unsaved recordings).
    QString dataHome() const { return path(QStringLiteral("data")); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        // Removing QT_LOGGING_RULES keeps the caller's logging settings from changing what the
        // program prints on standard error.
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        return env;
    }

    // The program, or with a prefix (ip netns exec NAME) the command that runs it.
    std::unique_ptr<QProcess> start(const QStringList& args, const QStringList& prefix = {}) const
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment());
        p->setWorkingDirectory(path(QStringLiteral("work")));
        const QString cli = QStringLiteral(QUORVEL_CLI_PATH);
        if (prefix.isEmpty())
            p->start(cli, args);
        else
            p->start(prefix.constFirst(), prefix.mid(1) + QStringList{cli} + args);
        // The process may still be running; the caller owns it and must pass it to finish.
        return p;
    }

    static CliResult finish(QProcess& p, int timeoutMs = 120000)
    {
        CliResult r;
        if (!p.waitForFinished(timeoutMs)) {
            // After a timeout the process is killed and waited for, so a hung program reports
            // crashed instead of blocking the test.
            p.kill();
            p.waitForFinished();
        }
        r.crashed = p.exitStatus() != QProcess::NormalExit;
        r.exitCode = p.exitCode();
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    CliResult run(const QStringList& args, const QStringList& prefix = {}, int timeoutMs = 120000) const
    {
        const auto p = start(args, prefix);
        return finish(*p, timeoutMs);
    }

    // Reads standard error (kept in *seen) until it holds text; false on timeout or exit.
    static bool waitForError(QProcess& p, const QByteArray& text, QByteArray* seen, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        p.setReadChannel(QProcess::StandardError);
        while (!seen->contains(text)) {
            if (timer.elapsed() > timeoutMs || p.state() == QProcess::NotRunning)
                return false;
            // Waiting in 100 ms slices lets the timeout and exit checks run between reads. *seen
            // keeps everything read, across calls too.
            p.waitForReadyRead(100);
            *seen += p.readAllStandardError();
        }
        return true;
    }

    QJsonObject infoJson(const QString& file) const
    {
        const CliResult r = run({QStringLiteral("info"), file, QStringLiteral("--json")});
        if (r.exitCode != 0)
            return {};
        // Output that is not a JSON object gives an empty object, as a failing exit does.
        return QJsonDocument::fromJson(r.out).object();
    }

    static QList<int> numbers(const QByteArray& line)
    {
        QList<int> values;
        // Splits on single spaces, so two spaces in a row give an empty part that toInt reads as
        // 0: "1  2" becomes 1, 0, 2.
        for (const QByteArray& part : line.trimmed().split(' '))
            values << part.toInt();
        return values;
    }

private:
    // Removed with all its contents when the runner is destroyed.
    QTemporaryDir m_home;
};
