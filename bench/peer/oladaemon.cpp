/*
 * Sets up and runs an olad daemon for a test peer inside a network namespace, as the peer's own
 * system user. The static findUser and version probe the system, and configuration builds the file
 * names and contents that start writes into the folder's conf subfolder and hands to that user
 * with chown. start then launches olad through the asPeer prefix (ip netns exec plus setpriv) and
 * polls ola_uni_info through the root inNamespace prefix until enough universes are reported.
 * stop, which the destructor also calls, terminates the process and resets the pid to -1;
 * cpuSeconds reads the live pid's CPU time from /proc.
 */
#include "oladaemon.h"

#include "childprocess.h"
#include "proccpu.h"

#include <QDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace {

// Plugins of the Debian build whose configuration files turn them off.
const char* const kDisabledPlugins[] = {
    "dummy",   "espnet",           "ftdidmx", "gpio",     "karate",   "kinet",   "milinst",
    "opendmx", "openpixelcontrol", "osc",     "pathport", "renard",   "sandnet", "shownet",
    "spi",     "stageprofi",       "uartdmx", "usbdmx",   "usbserial"};

} // namespace

std::optional<OlaDaemon::User> OlaDaemon::findUser()
{
    // getpwnam returns null when no account named olad exists, which ends the search at once.
    const passwd* user = ::getpwnam("olad");
    // command -v fails when either program is missing from PATH, so a User is returned only when
    // both resolve as well.
    if (!user || ChildProcess::run({QStringLiteral("sh"), QStringLiteral("-c"),
                                    QStringLiteral("command -v olad && command -v ola_recorder")}) != 0)
        return std::nullopt;
    return User{user->pw_uid, user->pw_gid};
}

QList<QPair<QString, QByteArray>> OlaDaemon::configuration(int universes, Ports ports, const QString& address)
{
    QList<QPair<QString, QByteArray>> files;
    for (const char* plugin : kDisabledPlugins)
        files.append({QStringLiteral("ola-%1.conf").arg(QLatin1String(plugin)), "enabled = false\n"});
    const QByteArray ip = address.toLatin1();
    const QByteArray count = QByteArray::number(universes);
    const bool input = ports == Ports::Input;
    // Only the chosen direction gets the count; the other is set to 0, so the E1.31 device opens
    // exactly that many ports of one kind.
    files.append({QStringLiteral("ola-e131.conf"),
                  "enabled = true\nip = " + ip + "\ninput_ports = " + (input ? count : "0") +
                      "\noutput_ports = " + (input ? "0" : count) + "\nignore_preview = true\n"});
    // A player needs no Art-Net; a recorder had it on when its figures were first taken.
    files.append({QStringLiteral("ola-artnet.conf"),
                  input ? "enabled = true\nip = " + ip + '\n' : QByteArray("enabled = false\n")});
    // Device 11-1 is the E1.31 device; port n is patched to universe n + 1.
    QByteArray patch;
    // With universes 0 the loop adds nothing and ola-port.conf is written empty.
    for (int p = 0; p < universes; ++p)
        patch += "11-1-" + QByteArray(input ? "I-" : "O-") + QByteArray::number(p) + " = " +
                 QByteArray::number(p + 1) + '\n';
    files.append({QStringLiteral("ola-port.conf"), patch});
    return files;
}

QByteArray OlaDaemon::version()
{
    QByteArray text;
    // Only the captured output is returned; the exit code is not checked.
    ChildProcess::run({QStringLiteral("dpkg-query"), QStringLiteral("-W"), QStringLiteral("-f=${Version}"),
                       QStringLiteral("ola")},
                      &text);
    return text;
}

OlaDaemon::OlaDaemon(User user, QString netns, QString folder)
    : m_user(user), m_netns(std::move(netns)), m_folder(std::move(folder))
{
}

OlaDaemon::~OlaDaemon()
{
    stop();
}

QStringList OlaDaemon::inNamespace() const
{
    // Runs as the user of this process; used for client tools that only talk to the daemon's RPC
    // port.
    return {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), m_netns};
}

QStringList OlaDaemon::asPeer() const
{
    // setpriv sets the real and effective uid and gid and clears supplementary groups before the
    // program runs, so a program behind this prefix runs in the namespace as the peer's user.
    return inNamespace() +
           QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(m_user.uid),
                       QStringLiteral("--regid=%1").arg(m_user.gid), QStringLiteral("--clear-groups")};
}

bool OlaDaemon::start(int universes, Ports ports, const QString& address)
{
    const QString conf = m_folder + QStringLiteral("/conf");
    // mkpath also creates m_folder itself as the parent of conf.
    QDir().mkpath(conf);
    for (const auto& file : configuration(universes, ports, address))
        ChildProcess::writeFile(conf + QLatin1Char('/') + file.first, file.second);
    // The two absolute folders and the conf file names, which are relative, all go to the peer's
    // user, because olad runs as that user; the next line turns each relative name into a path
    // under conf. A failed chown is only reported and start carries on.
    for (const QString& path : QStringList{m_folder, conf} + QDir(conf).entryList(QDir::Files)) {
        const QString full = path.startsWith(QLatin1Char('/')) ? path : conf + QLatin1Char('/') + path;
        if (::chown(full.toLocal8Bit().constData(), m_user.uid, m_user.gid) != 0)
            std::fprintf(stderr, "chown %s: %s\n", qPrintable(full), std::strerror(errno));
    }
    // If spawn yields no positive pid the wait loop below ends at once and start fails.
    m_pid = ChildProcess::spawn(
        asPeer() + QStringList{QStringLiteral("env"), QStringLiteral("HOME=") + m_folder,
                               QStringLiteral("olad"), QStringLiteral("--config-dir"), conf,
                               QStringLiteral("--no-http"), QStringLiteral("--no-register-with-dns-sd"),
                               QStringLiteral("--log-level"), QStringLiteral("2")},
        m_folder + QStringLiteral("/olad.out"), m_folder + QStringLiteral("/olad.log"));
    // Ready when its RPC port answers with every universe patched.
    for (int i = 0; i < 150 && m_pid > 0 && ChildProcess::isRunning(m_pid); ++i) {
        // Up to 150 polls 100 ms apart, about 15 seconds plus each ola_uni_info's own time; the
        // loop ends early if olad exits.
        QThread::msleep(100);
        QByteArray out;
        // Each patched universe adds one "Universe " line, so with 3 universes at least three
        // occurrences are needed.
        if (ChildProcess::run(inNamespace() + QStringList{QStringLiteral("ola_uni_info")}, &out) == 0 &&
            out.count("Universe ") >= universes)
            return true;
    }
    // Reached on timeout, when olad exited, or when spawn gave no pid.
    m_error = QStringLiteral("olad did not start with %1 universes patched (log %2/olad.log)")
                  .arg(universes)
                  .arg(m_folder);
    stop();
    return false;
}

void OlaDaemon::stop()
{
    // Only a live process gets SIGTERM, then up to 20000 ms to exit; the pid is reset either way,
    // so a second stop or the destructor does nothing.
    if (m_pid > 0 && ChildProcess::isRunning(m_pid)) {
        ::kill(m_pid, SIGTERM);
        ChildProcess::waitExit(m_pid, 20000);
    }
    m_pid = -1;
}

double OlaDaemon::cpuSeconds() const
{
    // Reads 0 after stop, since the pid is then -1.
    return m_pid > 0 ? procStatCpuSeconds(QStringLiteral("/proc/%1/stat").arg(m_pid)) : 0;
}
