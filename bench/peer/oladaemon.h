#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

// The peer's daemon (Debian's ola: olad) in a network namespace. It refuses to run as
// root, so it runs as the package's own system user, with a configuration folder that
// this class writes: every plugin but E1.31 and Art-Net turned off, the E1.31 device's
// first N input or output ports patched to universes 1 to N (its universe numbers are the
// E1.31 ones). Main thread only.
class OlaDaemon
{
public:
    enum class Ports
    {
        Input,  // the daemon receives: a peer recorder
        Output, // the daemon sends: a peer player
    };

    struct User
    {
        uid_t uid = 0;
        gid_t gid = 0;
    };

    // The peer's user when it and olad and ola_recorder are installed.
    static std::optional<User> findUser();
    // The configuration folder's files and contents; address is the E1.31 interface's.
    static QList<QPair<QString, QByteArray>> configuration(int universes, Ports ports,
                                                           const QString& address);
    // The package's version, for the report.
    static QByteArray version();

    OlaDaemon(User user, QString netns, QString folder);
    ~OlaDaemon();
    OlaDaemon(const OlaDaemon&) = delete;
    OlaDaemon& operator=(const OlaDaemon&) = delete;

    // Writes the configuration into folder/conf, starts olad and waits until every
    // universe is patched; false with error() otherwise (olad stopped again).
    bool start(int universes, Ports ports, const QString& address);
    void stop();
    QString error() const { return m_error; }
    pid_t pid() const { return m_pid; }
    // The daemon's CPU so far, seconds.
    double cpuSeconds() const;
    // The command prefix that runs a program in the namespace as the peer's user.
    QStringList asPeer() const;
    // The same in the namespace as root (the daemon's client tools need no user).
    QStringList inNamespace() const;

private:
    User m_user;
    QString m_netns;
    QString m_folder;
    pid_t m_pid = -1;
    QString m_error;
};
