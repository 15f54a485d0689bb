// The task-bar progress on a private session bus (a dbus-daemon of the
// test's own): the Update signals a listener on the bus receives for each
// state and value, and no object at all where there is no session bus.
#include "PrivateBus.h"
#include "TaskbarProgress.h"
#include "TestMain.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>

// Lets State serve as a data column in addColumn and QFETCH.
Q_DECLARE_METATYPE(TaskbarProgress::State)

using State = TaskbarProgress::State;

namespace {

constexpr int kWaitMs = 30000;

// Set in the child that tries to make the object without a bus.
const char kChildVariable[] = "TARNWICK_TASKBAR_CHILD";

// The interface and member the listener subscribes to. The marker signal reuses them, so it
// reaches the same slot.
const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
const QString kMember = QStringLiteral("Update");
// Sent after the steps of a case: once it arrives, every signal sent before
// it has arrived too.
const QString kMarkerUri = QStringLiteral("marker:");

// 0: Create() gave no object; 2: it gave one.
int RunChild(int argc, char** argv)
{
    // Create runs with a QCoreApplication in place. The parent expects code 0, so an object made
    // without a bus fails it with 2.
    QCoreApplication app(argc, argv);
    return TaskbarProgress::Create() ? 2 : 0;
}

} // namespace

// Notes every Update signal as "<progress> shown|hidden[ urgent]".
class LauncherListener : public QObject
{
    Q_OBJECT

public:
    // m_arrEntries has one text per Update signal. m_arrUris has the first argument of each
    // well-formed, non-marker signal. m_bMarker is set when the marker arrives.
    QStringList m_arrEntries;
    QStringList m_arrUris;
    bool m_bMarker = false;

public slots:
    void Take(const QDBusMessage& message)
    {
        const QList<QVariant> args = message.arguments();
        // A signal of another shape goes into the entries as "bad signature <sig>", so the case
        // comparing them fails and shows it.
        if (message.signature() != QLatin1String("sa{sv}") || args.size() != 2) {
            m_arrEntries << QStringLiteral("bad signature ") + message.signature();
            return;
        }
        const QString uri = args.at(0).toString();
        // The marker only ends a wait in Settle and is not recorded.
        if (uri == kMarkerUri) {
            m_bMarker = true;
            return;
        }
        // The map arrives as a QDBusArgument, so qdbus_cast is needed to turn it into a
        // QVariantMap.
        const QVariantMap entry = qdbus_cast<QVariantMap>(args.at(1));
        // QString::number gives the shortest form: 0.42 stays "0.42", 1.0 gives "1", 0.0 gives
        // "0".
        QString text = QString::number(entry.value(QStringLiteral("progress")).toDouble()) +
                       (entry.value(QStringLiteral("progress-visible")).toBool() ? QStringLiteral(" shown")
                                                                                 : QStringLiteral(" hidden"));
        if (entry.value(QStringLiteral("urgent")).toBool())
            text += QStringLiteral(" urgent");
        // Exactly three keys are expected: progress, progress-visible and urgent. Any other count
        // adds the key list, so the text no longer matches.
        if (entry.size() != 3)
            text += QStringLiteral(" keys ") + entry.keys().join(QLatin1Char(','));
        m_arrEntries << text;
        m_arrUris << uri;
    }
};

class TestTaskbarProgress : public QObject
{
    Q_OBJECT

private:
    PrivateBus m_bus;
    bool m_bBus = false;
    // A second named connection to the same private bus, so the signals the session connection
    // sends pass through the bus before they reach the listener.
    std::unique_ptr<QDBusConnection> m_pListenerBus;
    LauncherListener m_listener;

    // Sends the marker on the sender's connection and waits for it, so that
    // the listener holds everything sent before.
    bool Settle()
    {
        QDBusMessage marker = QDBusMessage::createSignal(QStringLiteral("/marker"), kInterface, kMember);
        // Signature "sa{sv}" with an empty map, so Take accepts the shape before it sees the
        // marker URI.
        marker << kMarkerUri << QVariantMap();
        // Reset before sending, so a marker from an earlier call cannot end this wait.
        m_listener.m_bMarker = false;
        // Sent on the session connection, the one checked by initTestCase. D-Bus keeps the order
        // of messages from one connection, so the marker arrives after every signal sent on it
        // before.
        if (!QDBusConnection::sessionBus().send(marker))
            return false;
        return QTest::qWaitFor([this] { return m_listener.m_bMarker; }, kWaitMs);
    }

private slots:
    void initTestCase()
    {
        QString why;
        // An empty address means the bus did not start, and why says the reason.
        const QByteArray address = m_bus.Start(&why);
        if (address.isEmpty()) {
            qWarning("%s", qPrintable(why));
            return; // the bus cases skip themselves
        }
        // After Start the session bus connection must reach the private bus.
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        m_pListenerBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("launcher-listener")));
        QVERIFY(m_pListenerBus->isConnected());
        // Empty service and path match Update signals from any sender and any object.
        QVERIFY(m_pListenerBus->connect(QString(), QString(), kInterface, kMember, &m_listener,
                                        SLOT(Take(QDBusMessage))));
        m_bBus = true;
    }

    void init()
    {
        // Without a bus only the no-bus case runs, since its work is done in child processes.
        if (!m_bBus && QByteArray(QTest::currentTestFunction()) != "noObjectWithoutASessionBus")
            QSKIP("no private session bus: dbus-daemon could not be started");
    }

    void cleanup()
    {
        // A case that failed half-way may have left signals under way.
        if (m_bBus)
            QVERIFY(Settle());
        // Cleared after settling, so late signals from this case are not seen by the next one.
        m_listener.m_arrEntries.clear();
        m_listener.m_arrUris.clear();
    }

    void cleanupTestCase()
    {
        if (m_pListenerBus) {
            // The connection object goes before disconnectFromBus closes the named connection.
            m_pListenerBus.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("launcher-listener"));
        }
        m_bus.Stop();
    }

    // Steps: "<done>/<total>", a state's name, or "release" (the object
    // goes). Each entry sent, in order.
    void entryFollowsStatesAndValues_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("entries");
        // The state CurrentState must report after the steps; it is checked only if the object
        // still exists.
        QTest::addColumn<State>("state");

        // 42/100 gives a progress of 0.42, shown.
        QTest::newRow("value") << QStringList{QStringLiteral("42/100")}
                               << QStringList{QStringLiteral("0.42 shown")} << State::Normal;
        // 105/100 would be 1.05; it is clamped to 1.
        QTest::newRow("value past the total is clamped")
            << QStringList{QStringLiteral("105/100")} << QStringList{QStringLiteral("1 shown")}
            << State::Normal;
        // A zero total gives 0 instead of dividing by zero.
        QTest::newRow("zero total") << QStringList{QStringLiteral("7/0")}
                                    << QStringList{QStringLiteral("0 shown")} << State::Normal;
        QTest::newRow("normal, then no progress")
            << QStringList{QStringLiteral("normal"), QStringLiteral("none")}
            << QStringList{QStringLiteral("0 shown"), QStringLiteral("0 hidden")} << State::NoProgress;
        // Error keeps value and visibility and adds urgent; a later value keeps the urgency.
        QTest::newRow("error keeps value and visibility")
            << QStringList{QStringLiteral("42/100"), QStringLiteral("error"), QStringLiteral("43/100")}
            << QStringList{QStringLiteral("0.42 shown"), QStringLiteral("0.42 shown urgent"),
                           QStringLiteral("0.43 shown urgent")}
            << State::Error;
        // Error with no value yet: hidden, but urgent.
        QTest::newRow("error with nothing shown")
            << QStringList{QStringLiteral("error")} << QStringList{QStringLiteral("0 hidden urgent")}
            << State::Error;
        QTest::newRow("normal clears urgency")
            << QStringList{QStringLiteral("42/100"), QStringLiteral("error"), QStringLiteral("normal")}
            << QStringList{QStringLiteral("0.42 shown"), QStringLiteral("0.42 shown urgent"),
                           QStringLiteral("0.42 shown")}
            << State::Normal;
        // After 0.42, paused and indeterminate add no signal, and the state ends as Paused.
        QTest::newRow("paused and indeterminate send nothing")
            << QStringList{QStringLiteral("42/100"), QStringLiteral("paused"),
                           QStringLiteral("indeterminate"), QStringLiteral("paused")}
            << QStringList{QStringLiteral("0.42 shown")} << State::Paused;
        QTest::newRow("a value while paused")
            << QStringList{QStringLiteral("42/100"), QStringLiteral("paused"), QStringLiteral("50/100")}
            << QStringList{QStringLiteral("0.42 shown"), QStringLiteral("0.5 shown")} << State::Paused;
        // 420/1000 equals 42/100, and "normal" after a value changes nothing, so the entry stays
        // the same; the second "none" repeats the hidden entry. Only two signals go out.
        QTest::newRow("an unchanged entry is not sent again")
            << QStringList{QStringLiteral("42/100"),   QStringLiteral("42/100"), QStringLiteral("normal"),
                           QStringLiteral("420/1000"), QStringLiteral("none"),   QStringLiteral("none")}
            << QStringList{QStringLiteral("0.42 shown"), QStringLiteral("0 hidden")} << State::NoProgress;
        // After "none", "normal" starts again at 0 shown rather than at the last value of 1.
        QTest::newRow("a new run starts from zero")
            << QStringList{QStringLiteral("100/100"), QStringLiteral("none"), QStringLiteral("normal")}
            << QStringList{QStringLiteral("1 shown"), QStringLiteral("0 hidden"), QStringLiteral("0 shown")}
            << State::Normal;
        // Destroying the object sends a final cleared entry, "0 hidden", without urgent.
        QTest::newRow("release clears a shown entry")
            << QStringList{QStringLiteral("42/100"), QStringLiteral("error"), QStringLiteral("release")}
            << QStringList{QStringLiteral("0.42 shown"), QStringLiteral("0.42 shown urgent"),
                           QStringLiteral("0 hidden")}
            << State::NoProgress;
        // The entry is already "0 hidden", so destroying the object sends nothing more.
        QTest::newRow("release after no progress sends nothing")
            << QStringList{QStringLiteral("normal"), QStringLiteral("none"), QStringLiteral("release")}
            << QStringList{QStringLiteral("0 shown"), QStringLiteral("0 hidden")} << State::NoProgress;
    }

    void entryFollowsStatesAndValues()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, entries);
        QFETCH(State, state);
        // Here the private session bus exists, so Create must give an object.
        std::unique_ptr<TaskbarProgress> progress = TaskbarProgress::Create();
        QVERIFY(progress);
        const QMap<QString, State> states{{QStringLiteral("none"), State::NoProgress},
                                          {QStringLiteral("indeterminate"), State::Indeterminate},
                                          {QStringLiteral("normal"), State::Normal},
                                          {QStringLiteral("error"), State::Error},
                                          {QStringLiteral("paused"), State::Paused}};
        for (const QString& step : steps) {
            if (step == QLatin1String("release")) {
                progress.reset();
            } else if (step.contains(QLatin1Char('/'))) {
                // "42/100" is split at the slash into 42 and 100 as unsigned 64-bit numbers.
                progress->SetProgressValue(step.section(QLatin1Char('/'), 0, 0).toULongLong(),
                                           step.section(QLatin1Char('/'), 1).toULongLong());
            } else {
                QVERIFY2(states.contains(step), qPrintable(step));
                progress->SetProgressState(states.value(step));
            }
        }
        if (progress)
            QCOMPARE(progress->CurrentState(), state);
        // Waits until every signal sent in the steps has reached the listener.
        QVERIFY(Settle());
        QCOMPARE(m_listener.m_arrEntries, entries);
        // Every entry carries the same application URI.
        QCOMPARE(m_listener.m_arrUris,
                 QStringList(entries.size(), QStringLiteral("application://org.example.Tarnwick.desktop")));
    }

    void noObjectWithoutASessionBus_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("no bus address") << QString();
        // A path in the bus's own folder where no socket exists, so connecting fails.
        QTest::newRow("bus address of no bus")
            << QStringLiteral("unix:path=") + m_bus.Folder() + QStringLiteral("/gone");
    }

    // The session bus connection is made once per process: each case runs
    // in a child of its own.
    void noObjectWithoutASessionBus()
    {
        QFETCH(QString, address);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        // Nor may the library start a bus of its own for an X display.
        env.remove(QStringLiteral("DISPLAY"));
        // No address at all, rather than an empty one.
        if (address.isEmpty())
            env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        else
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // Runs this same program; main sees kChildVariable and goes to RunChild instead of the
        // tests.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(kWaitMs));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        // Code 0 means Create gave no object; code 2 would fail here.
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char** argv)
{
    // Checked first, so a child does only the Create check and none of the test setup.
    if (qEnvironmentVariableIsSet(kChildVariable))
        return RunChild(argc, argv);
    TestEnv::Isolate();
    int status = 0;
    {
        // The application and test object live in a block, so both are gone before
        // TestEnv::Cleanup runs.
        QCoreApplication app(argc, argv);
        TestTaskbarProgress tc;
        QTEST_SET_MAIN_SOURCE_PATH
        status = QTest::qExec(&tc, argc, argv);
    }
    TestEnv::Cleanup();
    return status;
}

#include "tst_taskbarprogress.moc"
