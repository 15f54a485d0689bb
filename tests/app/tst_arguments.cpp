// Tests of the files and folders given to the program: reading the command
// line, --help and --version of the real program, paths given at the start
// (listed, the start folder selected but not loaded), and paths handed over
// by a second copy, added at once or after the load or join under way.
#include "CConvProg.h"
#include "CFileTreeCtrl.h"
#include "CKovaApp.h"
#include "CKovaDlg.h"
#include "CReportCtrl.h"
#include "CommandLine.h"
#include "Fixtures.h"
#include "JoinRunner.h"
#include "KovaCommands.h"
#include "ListColumns.h"
#include "ReportListBusy.h"
#include "Settings.h"
#include "SingleInstance.h"
#include "TestGuiMain.h"
#include "WindowTestHelpers.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <memory>

using namespace WindowTest;

namespace {

QString Home()
{
    return QDir::homePath();
}

// songs/1.mp3 2.mp3 3.mp3, the start folder last/x.mp3 y.mp3, and
// album/a.mp3 notes.txt disc2/b.mp3.
QString Songs()
{
    return Home() + QStringLiteral("/songs");
}

QString LastFolder()
{
    return Home() + QStringLiteral("/last");
}

QString Album()
{
    return Home() + QStringLiteral("/album");
}

QString Song(int n)
{
    return Songs() + QStringLiteral("/%1.mp3").arg(n);
}

// The Path + Name of every row, in list order.
QStringList RowPaths(const CKovaDlg& window)
{
    QStringList paths;
    for (int row = 0; row < window.List()->GetItemCount(); ++row)
        paths << window.RowPath(row);
    return paths;
}

} // namespace

class TestArguments : public QObject
{
    Q_OBJECT

    // A window started with given paths, once its start is through (the
    // start folder selected, its load or the paths' load ended); null when
    // that does not happen.
    static std::unique_ptr<CKovaDlg> Open(const QStringList& given = {})
    {
        auto window = std::make_unique<CKovaDlg>();
        window->AddGivenPaths(given);
        window->show();
        // The start folder is selected once the event loop runs; its load or
        // the given paths' load starts from there.
        if (!QTest::qWaitFor([&] { return window->CurrentFolder() == g_Settings.LastDir; }, 20000))
            return nullptr;
        QCoreApplication::processEvents();
        if (!QTest::qWaitFor([&] { return !window->IsLoading(); }, 30000))
            return nullptr;
        return window;
    }

private slots:
    void initTestCase()
    {
        CKovaApp::StartServices();
        CKovaDlg::SetExitFunction([](int) {});
        for (const QString& folder :
             {Songs(), LastFolder(), Album() + QStringLiteral("/disc2"), Home() + QStringLiteral("/empty")})
            QVERIFY(QDir().mkpath(folder));
        const QStringList files{Song(1),
                                Song(2),
                                Song(3),
                                LastFolder() + QStringLiteral("/x.mp3"),
                                LastFolder() + QStringLiteral("/y.mp3"),
                                Album() + QStringLiteral("/a.mp3"),
                                Album() + QStringLiteral("/disc2/b.mp3")};
        for (const QString& file : files) {
            QString error;
            QVERIFY2(MakeMp3(file, {.seconds = 0.3}, &error), qPrintable(error));
        }
        QFile notes(Album() + QStringLiteral("/notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("text") == 4);
    }

    void init()
    {
        // An empty start folder: the list starts empty.
        g_Settings.LastDir = Home() + QStringLiteral("/empty");
        g_bListBusy.store(0);
    }

    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("error");
        const int run = int(CommandLine::Action::Run);
        const int help = int(CommandLine::Action::ShowHelp);
        const int version = int(CommandLine::Action::ShowVersion);
        const int refuse = int(CommandLine::Action::Refuse);
        const auto here = [](const char* name) {
            return QStringLiteral("/music/now/") + QString::fromUtf8(name);
        };

        QTest::newRow("nothing") << QStringList{} << run << QStringList{} << QString();
        QTest::newRow("relative, absolute, dots, empty")
            << QStringList{QStringLiteral("a.mp3"), QStringLiteral("../b"), QString(),
                           QStringLiteral("/x/./y/"), QStringLiteral("sub/")}
            << run
            << QStringList{here("a.mp3"), QStringLiteral("/music/b"), QStringLiteral("/x/y"), here("sub")}
            << QString();
        // After "--" nothing is an option, not even another "--".
        QTest::newRow("names like options after --")
            << QStringList{QStringLiteral("--"), QStringLiteral("-v"), QStringLiteral("--help"),
                           QStringLiteral("--"), QStringLiteral("-")}
            << run << QStringList{here("-v"), here("--help"), here("--"), here("-")} << QString();
        const QString invalid = QFile::decodeName("\xff\xfe name.mp3");
        QTest::newRow("newline and bytes that are not UTF-8")
            << QStringList{QStringLiteral("two\nlines.mp3"), invalid} << run
            << QStringList{here("two\nlines.mp3"), QStringLiteral("/music/now/") + invalid} << QString();
        QTest::newRow("--help beside files") << QStringList{QStringLiteral("a.mp3"), QStringLiteral("--help")}
                                             << help << QStringList{} << QString();
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << help << QStringList{} << QString();
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << version << QStringList{}
                                   << QString();
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << version << QStringList{} << QString();
        QTest::newRow("unknown long option")
            << QStringList{QStringLiteral("a.mp3"), QStringLiteral("--bogus")} << refuse << QStringList{}
            << QStringLiteral("bogus");
        QTest::newRow("Qt's own option")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb")} << refuse << QStringList{}
            << QStringLiteral("Unknown option 'platform'");
        QTest::newRow("value for a flag")
            << QStringList{QStringLiteral("--help=yes")} << refuse << QStringList{} << QStringLiteral("help");
        // The message quotes the option without its control characters.
        QTest::newRow("control characters in an option")
            << QStringList{QStringLiteral("--a\x1b[2J\nb")} << refuse << QStringList{}
            << QStringLiteral("a?[2J?b");
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QStringList, paths);
        QFETCH(QString, error);
        const CommandLine command = CommandLine::Parse(QStringList{QStringLiteral("tarnwick")} + arguments,
                                                       QStringLiteral("/music/now"));
        QCOMPARE(int(command.action), action);
        QCOMPARE(command.paths, paths);
        if (error.isEmpty())
            QVERIFY(command.error.isEmpty());
        else
            QVERIFY2(command.error.contains(error), qPrintable(command.error));
    }

    // The real program, without a display: the command line is answered
    // before any window is needed.
    void programAnswersWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0 << CommandLine::HelpText()
                                << QString();
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                                   << CommandLine::VersionText() << QString();
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--bogus"), QStringLiteral("a.mp3")} << 2 << QString()
            << QStringLiteral(
                   "tarnwick: Unknown option 'bogus'.\nTry 'tarnwick --help' for more information.\n");
    }

    void programAnswersWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const QString program = TestEnv::BinDir() + QStringLiteral("/tarnwick");
        if (!QFileInfo(program).isExecutable())
            QSKIP("tarnwick is not built");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(name));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(program, arguments);
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromUtf8(child.readAllStandardError()), err);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), out);
        QCOMPARE(child.exitCode(), status);
    }

    void versionIsTheProjects()
    {
        static const QRegularExpression form(QStringLiteral("^tarnwick \\d+(\\.\\d+)+\n$"));
        QVERIFY2(form.match(CommandLine::VersionText()).hasMatch(), qPrintable(CommandLine::VersionText()));
    }

    // Paths given at the start are listed like a drop; the start folder is
    // selected but loaded only when none of them exists.
    void givenAtStart_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("listed");
        const QString missing = Home() + QStringLiteral("/missing.mp3");
        QTest::newRow("a file and a folder")
            << QStringList{Song(2), missing, QStringLiteral("relative.mp3"), Album()}
            << QStringList{Song(2), Album() + QStringLiteral("/a.mp3"),
                           Album() + QStringLiteral("/disc2/b.mp3")};
        QTest::newRow("nothing that exists")
            << QStringList{missing}
            << QStringList{LastFolder() + QStringLiteral("/x.mp3"), LastFolder() + QStringLiteral("/y.mp3")};
    }

    void givenAtStart()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, listed);
        g_Settings.LastDir = LastFolder();
        auto window = Open(given);
        QVERIFY(window);
        QCOMPARE(window->CurrentFolder(), LastFolder());
        QCOMPARE(window->Tree()->GetSelectedPath(), LastFolder());
        QCOMPARE(RowPaths(*window), listed);
        QVERIFY(ListAndTotalsAgree(*window));
    }

    // Paths handed over while a load runs wait for its end and then load
    // together, in order, each once; a drop meanwhile is still refused.
    void givenWhileLoading()
    {
        auto window = Open();
        QVERIFY(window);
        window->LoadTreeFolder(LastFolder(), Qt::NoModifier);
        QVERIFY(window->IsLoading());
        window->AddGivenPaths({Song(2), Home() + QStringLiteral("/missing.mp3")});
        window->AddGivenPaths({Song(1), Song(2)});
        window->OnFilesDropped({Song(3)});
        QVERIFY(window->IsLoading());
        QVERIFY(!RowPaths(*window).contains(Song(2)));

        const QStringList expected{LastFolder() + QStringLiteral("/x.mp3"),
                                   LastFolder() + QStringLiteral("/y.mp3"), Song(2), Song(1)};
        QTRY_COMPARE_WITH_TIMEOUT(RowPaths(*window), expected, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsLoading(), 30000);
        QVERIFY(ListAndTotalsAgree(*window));

        // Idle: added at once, rows already listed left out.
        window->AddGivenPaths({Song(1), Song(3)});
        QVERIFY(window->IsLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsLoading(), 30000);
        QCOMPARE(RowPaths(*window), expected + QStringList{Song(3)});
    }

    // Paths handed over while the progress window of a join is open are
    // added once the join has ended.
    void givenWhileJoining()
    {
        g_Settings.SameAsSrc = 0;
        g_Settings.DesDir = Home() + QStringLiteral("/out/");
        g_Settings.Name = QStringLiteral("Joined");
        auto window = Open({Song(1), Song(2)});
        QVERIFY(window);
        QCOMPARE(RowPaths(*window), (QStringList{Song(1), Song(2)}));

        bool handed = false;
        bool waited = false;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* progress = qobject_cast<CConvProg*>(QApplication::activeModalWidget());
            if (!progress)
                return;
            if (!handed) {
                handed = true;
                window->AddGivenPaths({Song(3)});
                waited = !window->IsLoading() && window->List()->GetItemCount() == 2;
            }
            if (progress->Runner().IsRunning() || !progress->Runner().AllThreadsEnded())
                return;
            poll.stop();
            for (auto* button : progress->findChildren<QAbstractButton*>())
                if (button->property(CResizeDlg::ControlIdProperty()).toInt() == CConvProg::IDC_CANCEL)
                    button->click();
        });
        poll.start();
        window->Commands()->Action(ID_JOIN)->trigger();
        poll.stop();
        QVERIFY(waited);
        QVERIFY(QFileInfo::exists(Home() + QStringLiteral("/out/Joined.mp3")));
        QTRY_COMPARE_WITH_TIMEOUT(RowPaths(*window), (QStringList{Song(1), Song(2), Song(3)}), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsLoading(), 30000);
    }

    // A second real copy started with a relative path (and one that does not
    // exist) in another folder hands them over and ends with 0; the running
    // copy (this process, serving the guard as the program does) lists the
    // existing file.
    void secondCopyHandsItsFilesOver()
    {
        const QString program = TestEnv::BinDir() + QStringLiteral("/tarnwick");
        if (!QFileInfo(program).isExecutable())
            QSKIP("tarnwick is not built");
        SingleInstance guard(QStringLiteral("tarnwick"));
        QCOMPARE(guard.Claim(), SingleInstance::Role::First);
        auto window = Open();
        QVERIFY(window);
        CKovaApp::Serve(&guard, window.get());

        QProcess second;
        second.setWorkingDirectory(Songs());
        second.start(program,
                     {QStringLiteral("--"), QStringLiteral("3.mp3"), QStringLiteral("-missing.mp3")});
        QVERIFY(second.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(RowPaths(*window), QStringList{Song(3)}, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsLoading(), 30000);
    }
};

TARNWICK_TEST_GUI_MAIN(TestArguments)

#include "tst_arguments.moc"
