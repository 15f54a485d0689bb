// The desktop shell on a private session bus (a dbus-daemon of the test's
// own) with a stand-in file manager: the requests it takes, and the fall-back
// to the folder when it refuses or is not on the bus.
#include "DesktopShell.h"
#include "StandInOpener.h"
#include "TestMain.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

#include <csignal>
#include <sys/prctl.h>

Q_DECLARE_METATYPE(DesktopShell::Result)
Q_DECLARE_METATYPE(DesktopShell::Action)

using Result = DesktopShell::Result;

namespace {

constexpr int kWaitMs = 30000;

const QString kService = QStringLiteral("org.freedesktop.FileManager1");

// A bus that only passes messages: no activatable services, so no real file
// manager can start.
const char kBusConfig[] =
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

} // namespace

// Notes each call; refuses with an error when told to.
class FileManagerStandIn : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QString m_strMethod;
    QStringList m_arrUris;
    QString m_strStartupId;
    bool m_bRefuse = false;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) { Take("ShowItems", uris, startupId); }
    void ShowFolders(const QStringList& uris, const QString& startupId)
    {
        Take("ShowFolders", uris, startupId);
    }
    void ShowItemProperties(const QStringList& uris, const QString& startupId)
    {
        Take("ShowItemProperties", uris, startupId);
    }

private:
    void Take(const char* method, const QStringList& uris, const QString& startupId)
    {
        m_strMethod = QString::fromLatin1(method);
        m_arrUris = uris;
        m_strStartupId = startupId;
        if (m_bRefuse) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("refused"));
        }
    }
};

class TestDesktopShellBus : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_busDir;
    QProcess m_daemon;
    std::unique_ptr<StandInOpener> m_pOpener;
    std::unique_ptr<QDBusConnection> m_pServiceBus;
    FileManagerStandIn m_fileManager;
    QList<Result> m_arrAnswers;

    DesktopShell::Callback Collect()
    {
        return [this](Result result) { m_arrAnswers << result; };
    }

    void Request(DesktopShell::Action action, const QStringList& paths)
    {
        if (action == DesktopShell::Action::ShowItems) {
            DesktopShell::ShowItems(paths, this, Collect());
        } else {
            DesktopShell::ShowProperties(paths.first(), this, Collect());
        }
    }

private slots:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            QSKIP("dbus-daemon is not installed");
        }
        QVERIFY(m_busDir.isValid());
        // D-Bus starts its thread before the daemon is forked: a process
        // that forked may not start threads under ThreadSanitizer.
        QVERIFY(
            !QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), QStringLiteral("none"))
                 .isConnected());
        QDBusConnection::disconnectFromBus(QStringLiteral("none"));
        const QString config = m_busDir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QString::fromLatin1(kBusConfig).arg(m_busDir.path()).toUtf8());
        file.close();
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The bus ends with the test, also when the test dies.
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        QVERIFY(m_daemon.waitForStarted());
        QVERIFY(m_daemon.waitForReadyRead(kWaitMs));
        const QByteArray address = m_daemon.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // Before the shell first asks for the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QVERIFY(QDBusConnection::sessionBus().isConnected());

        m_pServiceBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromUtf8(address), QStringLiteral("file-manager-stand-in")));
        QVERIFY(m_pServiceBus->isConnected());
        QVERIFY(m_pServiceBus->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &m_fileManager,
                                              QDBusConnection::ExportAllSlots));
        m_pOpener = std::make_unique<StandInOpener>();
        QVERIFY(m_pOpener->IsValid());
    }

    void init()
    {
        m_pOpener->Reset();
        m_arrAnswers.clear();
        m_fileManager.m_strMethod.clear();
        m_fileManager.m_arrUris.clear();
        m_fileManager.m_bRefuse = false;
        QVERIFY(m_pServiceBus->registerService(kService));
    }

    void cleanup() { QTRY_COMPARE_WITH_TIMEOUT(DesktopShell::RunningRequests(), 0, kWaitMs); }

    void cleanupTestCase()
    {
        m_pOpener.reset();
        if (m_pServiceBus) {
            m_pServiceBus.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("file-manager-stand-in"));
        }
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished();
        }
    }

    void fileManagerTakesTheRequest_data()
    {
        QTest::addColumn<DesktopShell::Action>("action");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("uris");

        const QString home = QDir::homePath();
        const QString homeUri = QUrl::fromLocalFile(home).toString(QUrl::FullyEncoded);
        QTest::newRow("items, names encoded")
            << DesktopShell::Action::ShowItems
            << QStringList{home + QStringLiteral("/a b/ü.mp3"), home + QStringLiteral("/c#/d.mp3")}
            << QStringLiteral("ShowItems")
            << QStringList{homeUri + QStringLiteral("/a%20b/%C3%BC.mp3"),
                           homeUri + QStringLiteral("/c%23/d.mp3")};
        QTest::newRow("properties") << DesktopShell::Action::ShowProperties
                                    << QStringList{home + QStringLiteral("/music")}
                                    << QStringLiteral("ShowItemProperties")
                                    << QStringList{homeUri + QStringLiteral("/music")};
    }

    void fileManagerTakesTheRequest()
    {
        QFETCH(DesktopShell::Action, action);
        QFETCH(QStringList, paths);
        QFETCH(QString, method);
        QFETCH(QStringList, uris);
        Request(action, paths);
        QVERIFY(m_arrAnswers.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_arrAnswers.size(), 1, kWaitMs);
        QCOMPARE(m_arrAnswers.first(), Result::Shown);
        QCOMPARE(m_fileManager.m_strMethod, method);
        QCOMPARE(m_fileManager.m_arrUris, uris);
        QCOMPARE(m_fileManager.m_strStartupId, QString());
        QVERIFY(m_pOpener->Calls().isEmpty());
    }

    void folderOpensWhenTheFileManagerDoesNot_data()
    {
        QTest::addColumn<DesktopShell::Action>("action");
        QTest::addColumn<bool>("onBus");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<Result>("result");

        QTest::newRow("items refused")
            << DesktopShell::Action::ShowItems << true << QByteArray("0") << Result::Opened;
        QTest::newRow("properties refused")
            << DesktopShell::Action::ShowProperties << true << QByteArray("4") << Result::NoApplication;
        QTest::newRow("items, no file manager")
            << DesktopShell::Action::ShowItems << false << QByteArray("0") << Result::Opened;
        QTest::newRow("properties, no file manager")
            << DesktopShell::Action::ShowProperties << false << QByteArray("1") << Result::Failed;
    }

    void folderOpensWhenTheFileManagerDoesNot()
    {
        QFETCH(DesktopShell::Action, action);
        QFETCH(bool, onBus);
        QFETCH(QByteArray, status);
        QFETCH(Result, result);
        m_fileManager.m_bRefuse = true;
        if (!onBus) {
            QVERIFY(m_pServiceBus->unregisterService(kService));
        }
        m_pOpener->SetStatus(status);
        const QString folder = QDir::homePath() + QStringLiteral("/a");
        Request(action, {folder + QStringLiteral("/x.mp3")});
        QTRY_COMPARE_WITH_TIMEOUT(m_arrAnswers.size(), 1, kWaitMs);
        QCOMPARE(m_arrAnswers.first(), result);
        QCOMPARE(m_pOpener->Calls(), QStringList{StandInOpener::Call(folder)});
        QCOMPARE(m_fileManager.m_strMethod.isEmpty(), !onBus);
    }
};

TARNWICK_TEST_MAIN(TestDesktopShellBus)
#include "tst_desktopshellbus.moc"
