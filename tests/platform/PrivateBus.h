// A private session bus for tests: a dbus-daemon of the test's own that only
// passes messages (no activatable services, so no real desktop service can
// start), made the process's session bus before anything asks for one.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

class PrivateBus
{
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus() { Stop(); }

    // Starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it → its
    // address, or empty with the reason in why.
    QByteArray Start(QString* why)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return Fail(why, QStringLiteral("dbus-daemon is not installed"));
        if (!m_dir.isValid())
            return Fail(why, QStringLiteral("no temporary folder for the bus"));
        // D-Bus starts its thread before the daemon is forked: a process
        // that forked may not start threads under ThreadSanitizer.
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), QStringLiteral("none"));
        QDBusConnection::disconnectFromBus(QStringLiteral("none"));
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QString::fromLatin1(kConfig).arg(m_dir.path()).toUtf8()) < 0)
            return Fail(why, QStringLiteral("cannot write ") + config);
        file.close();
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The bus ends with the test, also when the test dies.
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(kStartMs))
            return Fail(why, QStringLiteral("dbus-daemon did not start"));
        const QByteArray address = m_daemon.readLine().trimmed();
        if (address.isEmpty())
            return Fail(why, QStringLiteral("dbus-daemon gave no address"));
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        return address;
    }

    void Stop()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished();
        }
    }

    // A folder of the bus's own (for addresses where no bus listens).
    QString Folder() const { return m_dir.path(); }

private:
    static QByteArray Fail(QString* why, const QString& reason)
    {
        if (why)
            *why = reason;
        return {};
    }

    static constexpr int kStartMs = 30000;
    static constexpr const char* kConfig =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:dir=%1</listen>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n";

    QTemporaryDir m_dir;
    QProcess m_daemon;
};
