// The desktop shell on a private session bus (a dbus-daemon of the test's
// own) with a stand-in file manager: the requests it takes, and the fall-back
// to the folder when it refuses or is not on the bus.
#include "DesktopShell.h"
#include "PrivateBus.h"
#include "StandInOpener.h"
#include "TestMain.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDir>
#include <QUrl>
#include <memory>

// Registers Result and Action with the meta-type system so QFETCH and QCOMPARE can carry them in
// data-driven rows.
Q_DECLARE_METATYPE(DesktopShell::Result)
Q_DECLARE_METATYPE(DesktopShell::Action)

using Result = DesktopShell::Result;

namespace {

// Upper bound in milliseconds (30 s) for each QTRY_* wait below; the macros process events and
// return as soon as the condition holds, so the bound only matters when a reply or callback never
// comes.
constexpr int kWaitMs = 30000;

const QString kService = QStringLiteral("org.freedesktop.FileManager1");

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
    // When true, Take still records the call and then answers with a D-Bus error, so the shell
    // sees a failed reply instead of success.
    bool m_bRefuse = false;

public slots:
    // These slots are exported as D-Bus methods through ExportAllSlots in initTestCase, so their
    // names and argument lists are the methods the shell calls on the interface named in
    // Q_CLASSINFO.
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
    // Records before replying so that a refused call is still visible to the test through
    // m_strMethod and m_arrUris.
    void Take(const char* method, const QStringList& uris, const QString& startupId)
    {
        m_strMethod = QString::fromLatin1(method);
        m_arrUris = uris;
        m_strStartupId = startupId;
        if (m_bRefuse) {
            // sendErrorReply comes from QDBusContext and works only while the slot runs as a bus
            // call; it answers the message with the error in place of the normal empty reply.
            sendErrorReply(QDBusError::Failed, QStringLiteral("refused"));
        }
    }
};

class TestDesktopShellBus : public QObject
{
    Q_OBJECT

private:
    // initTestCase checks that the session bus is connected right after Start, which is how the
    // shell's calls end up on this private daemon.
    PrivateBus m_bus;
    std::unique_ptr<StandInOpener> m_pOpener;
    std::unique_ptr<QDBusConnection> m_pServiceBus;
    FileManagerStandIn m_fileManager;
    // Results handed to the callbacks; each test expects exactly one entry.
    QList<Result> m_arrAnswers;

    // The callback captures this; cleanup waits until no request is running, so no reply from one
    // test lands after init has cleared this list for the next.
    DesktopShell::Callback Collect()
    {
        return [this](Result result) { m_arrAnswers << result; };
    }

    // ShowProperties takes a single path, so paths.first() needs a non-empty list; every caller in
    // this class passes at least one.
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
        QString why;
        // Start returns an empty address and fills why when no daemon can be started; the test
        // case is then skipped rather than failed.
        const QByteArray address = m_bus.Start(&why);
        if (address.isEmpty())
            QSKIP(qPrintable(why));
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
        // Data-driven rows share this fixture, so everything a row can change is reset here,
        // including the refusal flag.
        m_pOpener->Reset();
        m_arrAnswers.clear();
        m_fileManager.m_strMethod.clear();
        m_fileManager.m_arrUris.clear();
        m_fileManager.m_bRefuse = false;
        // Claimed again before each row because a "no file manager" row unregisters the name.
        QVERIFY(m_pServiceBus->registerService(kService));
    }

    // Waits until the shell has no request left, so a late answer cannot fall into the next test.
    void cleanup() { QTRY_COMPARE_WITH_TIMEOUT(DesktopShell::RunningRequests(), 0, kWaitMs); }

    void cleanupTestCase()
    {
        // Tear-down order: the opener first, then the service connection and its named
        // registration, and the daemon last, so no connection outlives the bus it talks to.
        m_pOpener.reset();
        if (m_pServiceBus) {
            m_pServiceBus.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("file-manager-stand-in"));
        }
        m_bus.Stop();
    }

    void fileManagerTakesTheRequest_data()
    {
        QTest::addColumn<DesktopShell::Action>("action");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("uris");

        const QString home = QDir::homePath();
        // FullyEncoded percent-encodes the path: for example "a b" becomes "a%20b", "ü" becomes
        // its UTF-8 bytes "%C3%BC", and "#" becomes "%23" so it is not read as the start of a
        // fragment.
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
        // Checked right after the call: the answer must not arrive synchronously, only later while
        // QTRY processes events.
        QVERIFY(m_arrAnswers.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_arrAnswers.size(), 1, kWaitMs);
        QCOMPARE(m_arrAnswers.first(), Result::Shown);
        QCOMPARE(m_fileManager.m_strMethod, method);
        QCOMPARE(m_fileManager.m_arrUris, uris);
        // The shell passes an empty startup id.
        QCOMPARE(m_fileManager.m_strStartupId, QString());
        // When the file manager accepts the request, the folder opener is not used.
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
        // One file inside a folder; the fall-back is expected to open that parent folder, not the
        // file.
        Request(action, {folder + QStringLiteral("/x.mp3")});
        QTRY_COMPARE_WITH_TIMEOUT(m_arrAnswers.size(), 1, kWaitMs);
        QCOMPARE(m_arrAnswers.first(), result);
        QCOMPARE(m_pOpener->Calls(), QStringList{StandInOpener::Call(folder)});
        QCOMPARE(m_fileManager.m_strMethod.isEmpty(), !onBus);
    }
};

TARNWICK_TEST_MAIN(TestDesktopShellBus)
#include "tst_desktopshellbus.moc"
