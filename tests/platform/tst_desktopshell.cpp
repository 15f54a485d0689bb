// The desktop shell against a recording stand-in "xdg-open" first on PATH,
// without a session bus: exit statuses, addresses, callbacks tied to their
// context, an opener that keeps running, the file manager's fall-back and
// the answer seam.
#include "DesktopShell.h"
#include "StandInOpener.h"
#include "TestMain.h"

#include <QDBusConnection>
#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

// Lets Result and Action serve as QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(DesktopShell::Result)
Q_DECLARE_METATYPE(DesktopShell::Action)

using Result = DesktopShell::Result;

namespace {

// Long enough for a loaded machine; answers normally come in milliseconds.
constexpr int kWaitMs = 30000;

} // namespace

class TestDesktopShell : public QObject
{
    Q_OBJECT

private:
    // Made once for all cases; resetting it in cleanupTestCase puts PATH back as it was.
    std::unique_ptr<StandInOpener> m_pOpener;
    // Whether a session bus was reachable at start; the folder fall-back cases are skipped when it
    // was.
    bool m_bBus = false;
    // The answers in the order their callbacks ran.
    QList<Result> m_arrAnswers;

    void SetStatus(const QByteArray& status) { m_pOpener->SetStatus(status); }
    QStringList Calls() const { return m_pOpener->Calls(); }
    static QString Call(const QString& argument) { return StandInOpener::Call(argument); }

    // Each request gets this callback with this object as its context, so every answer of a case
    // lands in m_arrAnswers.
    DesktopShell::Callback Collect()
    {
        return [this](Result result) { m_arrAnswers << result; };
    }

private slots:
    void initTestCase()
    {
        m_pOpener = std::make_unique<StandInOpener>();
        QVERIFY(m_pOpener->IsValid());
        m_bBus = QDBusConnection::sessionBus().isConnected();
    }

    // Forgets the calls, sets status 0, releases any hold and drops queued seam answers, so
    // nothing left over from one case reaches the next.
    void init()
    {
        m_pOpener->Reset();
        m_arrAnswers.clear();
        DesktopShell::ClearNextAnswers();
    }

    void cleanup()
    {
        m_pOpener->Hold(false);
        QTRY_COMPARE_WITH_TIMEOUT(DesktopShell::RunningRequests(), 0, kWaitMs);
        DesktopShell::ClearNextAnswers();
    }

    void cleanupTestCase() { m_pOpener.reset(); }

    // The rows expect status 0 to mean Opened, 3 and 4 to mean NoApplication, and 1, 2 or a kill
    // to mean Failed.
    void openReportsTheOpenersStatus_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("isUrl");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<Result>("result");

        const QString home = QDir::homePath();
        // The space and the non-ASCII letter check that the path reaches the opener as one
        // unchanged argument.
        const QString song = home + QStringLiteral("/Music/a song ü.mp3");
        QTest::newRow("opened") << song << false << QByteArray("0") << song << Result::Opened;
        QTest::newRow("no tool for it") << song << false << QByteArray("3") << song << Result::NoApplication;
        QTest::newRow("opening failed") << song << false << QByteArray("4") << song << Result::NoApplication;
        QTest::newRow("file not found") << song << false << QByteArray("2") << song << Result::Failed;
        QTest::newRow("bad usage") << song << false << QByteArray("1") << song << Result::Failed;
        QTest::newRow("killed") << song << false << QByteArray("kill") << song << Result::Failed;
        // A relative name that begins with '-' is expected to reach the opener as an absolute
        // path.
        QTest::newRow("relative path made absolute")
            << QStringLiteral("-x.mp3") << false << QByteArray("0")
            << QDir::current().absoluteFilePath("-x.mp3") << Result::Opened;
        // The '&' and '?' in the query must stay inside one argument.
        QTest::newRow("web address") << QStringLiteral("https://tarnwick.example.org/download?a=1&b=2")
                                     << true << QByteArray("0")
                                     << QStringLiteral("https://tarnwick.example.org/download?a=1&b=2")
                                     << Result::Opened;
        QTest::newRow("mail address")
            << QStringLiteral("mailto:support@tarnwick.example.org") << true << QByteArray("4")
            << QStringLiteral("mailto:support@tarnwick.example.org") << Result::NoApplication;
        // FullyEncoded percent-encodes the space and the ü, yet the opener is expected to get the
        // decoded local path.
        QTest::newRow("file address as a path") << QUrl::fromLocalFile(song).toString(QUrl::FullyEncoded)
                                                << true << QByteArray("0") << song << Result::Opened;
    }

    void openReportsTheOpenersStatus()
    {
        QFETCH(QString, target);
        QFETCH(bool, isUrl);
        QFETCH(QByteArray, status);
        QFETCH(QString, argument);
        QFETCH(Result, result);
        SetStatus(status);
        if (isUrl) {
            DesktopShell::OpenUrl(QUrl(target), this, Collect());
        } else {
            DesktopShell::OpenPath(target, this, Collect());
        }
        QVERIFY(m_arrAnswers.isEmpty()); // never inside the call
        QTRY_COMPARE_WITH_TIMEOUT(m_arrAnswers.size(), 1, kWaitMs);
        QCOMPARE(m_arrAnswers.first(), result);
        // Exactly one call with exactly one argument.
        QCOMPARE(Calls(), QStringList{Call(argument)});
        QCOMPARE(DesktopShell::LastRequest().action, DesktopShell::Action::Open);
        // LastRequest keeps the target as given, as the relative and file address rows show, not
        // the form passed to the opener.
        QCOMPARE(DesktopShell::LastRequest().targets, QStringList{target});
    }

    // Each of the five empty or scheme-less requests still answers Failed, later rather than
    // inside the call, and none starts the opener.
    void nothingToOpenFailsWithoutRunning()
    {
        DesktopShell::OpenPath(QString(), this, Collect());
        DesktopShell::OpenUrl(QUrl(), this, Collect());
        DesktopShell::OpenUrl(QUrl(QStringLiteral("no-scheme")), this, Collect());
        DesktopShell::ShowItems({}, this, Collect());
        DesktopShell::ShowProperties(QString(), this, Collect());
        QTRY_COMPARE_WITH_TIMEOUT(m_arrAnswers.size(), 5, kWaitMs);
        QCOMPARE(m_arrAnswers, QList<Result>(5, Result::Failed));
        QVERIFY(Calls().isEmpty());
    }

    void missingOpenerFails()
    {
        QTemporaryDir empty;
        const QByteArray path = qgetenv("PATH");
        // PATH is restored right after the call and before any answer, so the test expects the
        // opener to be looked up within the call.
        qputenv("PATH", QFile::encodeName(empty.path()));
        DesktopShell::OpenPath(QDir::homePath(), this, Collect());
        qputenv("PATH", path);
        QVERIFY(m_arrAnswers.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_arrAnswers.size(), 1, kWaitMs);
        QCOMPARE(m_arrAnswers.first(), Result::Failed);
    }

    // A caller gone before the answer is not called; its opener still runs.
    void answerOnlyWhileTheContextLives()
    {
        // One request's context is destroyed before it answers and the other has none. Both
        // openers still run, giving two calls, and neither callback runs. The wait on
        // RunningRequests keeps called alive until every request has ended.
        auto context = std::make_unique<QObject>();
        bool called = false;
        DesktopShell::OpenPath(QDir::homePath(), context.get(), [&called](Result) { called = true; });
        DesktopShell::OpenPath(QDir::homePath(), nullptr, [&called](Result) { called = true; });
        context.reset();
        QTRY_COMPARE_WITH_TIMEOUT(DesktopShell::RunningRequests(), 0, kWaitMs);
        QCOMPARE(Calls().size(), 2);
        QVERIFY(!called);
    }

    // Where the opener runs the application itself it ends only with it: the
    // request counts as opened while it still runs, and its later end is not
    // a second answer.
    void openerThatKeepsRunningCountsAsOpened()
    {
        m_pOpener->Hold(true);
        SetStatus("3");
        DesktopShell::OpenPath(QDir::homePath(), this, Collect());
        QTRY_COMPARE_WITH_TIMEOUT(m_arrAnswers.size(), 1, kWaitMs);
        QCOMPARE(m_arrAnswers.first(), Result::Opened);
        QCOMPARE(DesktopShell::RunningRequests(), 1);
        m_pOpener->Hold(false);
        QTRY_COMPARE_WITH_TIMEOUT(DesktopShell::RunningRequests(), 0, kWaitMs);
        QCOMPARE(m_arrAnswers.size(), 1);
    }

    // The opener is expected to get the folder of the first item, the folder holding a file, the
    // parent of a folder, and the root itself for "/".
    void fileManagerFallsBackToTheFolder_data()
    {
        QTest::addColumn<DesktopShell::Action>("action");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<Result>("result");

        const QString home = QDir::homePath();
        QTest::newRow("items: folder of the first")
            << DesktopShell::Action::ShowItems
            << QStringList{home + QStringLiteral("/a/x.mp3"), home + QStringLiteral("/b/y.mp3")}
            << QByteArray("0") << home + QStringLiteral("/a") << Result::Opened;
        QTest::newRow("items: folder cannot be opened")
            << DesktopShell::Action::ShowItems << QStringList{home + QStringLiteral("/a/x.mp3")}
            << QByteArray("3") << home + QStringLiteral("/a") << Result::NoApplication;
        QTest::newRow("properties of a file")
            << DesktopShell::Action::ShowProperties << QStringList{home + QStringLiteral("/a/x.mp3")}
            << QByteArray("0") << home + QStringLiteral("/a") << Result::Opened;
        QTest::newRow("properties of a folder")
            << DesktopShell::Action::ShowProperties << QStringList{home + QStringLiteral("/a/b")}
            << QByteArray("1") << home + QStringLiteral("/a") << Result::Failed;
        QTest::newRow("properties of the root")
            << DesktopShell::Action::ShowProperties << QStringList{QStringLiteral("/")} << QByteArray("0")
            << QStringLiteral("/") << Result::Opened;
    }

    void fileManagerFallsBackToTheFolder()
    {
        if (m_bBus) {
            QSKIP("a session bus is reachable; these cases need none");
        }
        QFETCH(DesktopShell::Action, action);
        QFETCH(QStringList, paths);
        QFETCH(QByteArray, status);
        QFETCH(QString, folder);
        QFETCH(Result, result);
        SetStatus(status);
        if (action == DesktopShell::Action::ShowItems) {
            DesktopShell::ShowItems(paths, this, Collect());
        } else {
            // ShowProperties takes one path, and each properties row holds exactly one.
            DesktopShell::ShowProperties(paths.first(), this, Collect());
        }
        QVERIFY(m_arrAnswers.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_arrAnswers.size(), 1, kWaitMs);
        QCOMPARE(m_arrAnswers.first(), result);
        // One call, with the folder rather than the items.
        QCOMPARE(Calls(), QStringList{Call(folder)});
        QCOMPARE(DesktopShell::LastRequest().action, action);
        QCOMPARE(DesktopShell::LastRequest().targets, paths);
    }

    // The two queued answers are used, in order, by the next two requests. PendingAnswers is 0
    // right after the calls, yet the answers still arrive only later.
    void seamAnswersInOrderWithoutRunning()
    {
        DesktopShell::SetNextAnswer(Result::NoApplication);
        DesktopShell::SetNextAnswer(Result::Shown);
        const int before = DesktopShell::RequestCount();
        DesktopShell::OpenPath(QStringLiteral("/nowhere/x.mp3"), this, Collect());
        DesktopShell::ShowItems({QStringLiteral("/nowhere/y.mp3")}, this, Collect());
        QVERIFY(m_arrAnswers.isEmpty());
        QCOMPARE(DesktopShell::PendingAnswers(), 0);
        // Requests answered from the queue still count and still set LastRequest.
        QCOMPARE(DesktopShell::RequestCount(), before + 2);
        QCOMPARE(DesktopShell::LastRequest().action, DesktopShell::Action::ShowItems);
        QCOMPARE(DesktopShell::LastRequest().targets, QStringList{QStringLiteral("/nowhere/y.mp3")});
        QTRY_COMPARE_WITH_TIMEOUT(m_arrAnswers.size(), 2, kWaitMs);
        QCOMPARE(m_arrAnswers, (QList<Result>{Result::NoApplication, Result::Shown}));

        // The queue used up, the next request runs for real.
        DesktopShell::OpenPath(QStringLiteral("/nowhere/z.mp3"), this, Collect());
        QTRY_COMPARE_WITH_TIMEOUT(m_arrAnswers.size(), 3, kWaitMs);
        QCOMPARE(Calls(), QStringList{Call(QStringLiteral("/nowhere/z.mp3"))});
    }
};

TARNWICK_TEST_MAIN(TestDesktopShell)
#include "tst_desktopshell.moc"
