// Tests of the main window that end a process: closing in a child process
// (exit status 1, Config.ini and the profile written), and a second
// `tarnwick` that ends at once while the first runs.
#include "AppProfile.h"
#include "CFileTreeCtrl.h"
#include "CKovaApp.h"
#include "CKovaDlg.h"
#include "CReportCtrl.h"
#include "CSSplitter.h"
#include "KovaCommands.h"
#include "ListColumns.h"
#include "ReportLayoutBlocks.h"
#include "Settings.h"
#include "TestGuiMain.h"

#include <QAction>
#include <QDir>
#include <QProcess>
#include <QSettings>

namespace {

const char kChildVariable[] = "TARNWICK_CLOSING_CHILD";

QString MusicFolder()
{
    return QDir::homePath() + QStringLiteral("/Music/Live");
}

// The child: opens the window in the parent's isolated home, changes the
// layout as a user would and closes through the given way; the close
// handling ends the process.
int RunClosingChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    CKovaApp::StartServices();
    CKovaDlg window;
    window.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    window.List()->SetColumnShown(COL_GENRE, false);
    window.List()->m_aSortKeys = {{COL_DURATION, 0}};
    window.Commands()->Action(ID_VIEW_TREE)->trigger();
    window.Tree()->SelectPath(MusicFolder(), false);
    if (qEnvironmentVariable(kChildVariable) == QLatin1String("exit"))
        window.Commands()->Action(ID_FILE_EXIT)->trigger();
    else
        window.close();
    return 0; // not reached: the close handling ends the process with 1
}

// The key names of an INI file in the order they stand.
QStringList IniKeys(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList keys;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (line.contains(QLatin1Char('=')))
            keys << line.section(QLatin1Char('='), 0, 0).trimmed();
    return keys;
}

} // namespace

class TestMainProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppProfile::Init();
        QVERIFY(QDir().mkpath(MusicFolder()));
    }

    void closingSavesEverythingAndEndsWithOne_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("close button") << QStringLiteral("close");
        QTest::newRow("Exit") << QStringLiteral("exit");
    }

    void closingSavesEverythingAndEndsWithOne()
    {
        QFETCH(QString, way);
        QSettings().clear();
        QSettings().sync();
        QFile::remove(QDir::homePath() + QStringLiteral("/.config/Tarnwick/Config.ini"));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), way);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 1);

        const QString config = QDir::homePath() + QStringLiteral("/.config/Tarnwick/Config.ini");
        QCOMPARE(IniKeys(config),
                 (QStringList{QStringLiteral("SameAsSrc"), QStringLiteral("DesDir"),
                              QStringLiteral("LastDir"), QStringLiteral("Name"), QStringLiteral("LameBits"),
                              QStringLiteral("LameChannel"), QStringLiteral("Freq")}));
        g_Settings.LastDir.clear();
        StartSettings();
        QCOMPARE(g_Settings.LastDir, MusicFolder());

        QSettings profile;
        profile.sync();
        QCOMPARE(profile.value(QStringLiteral("FileList/ShowLeftTree")).toByteArray(), QByteArray(1, '\0'));
        const auto columns = ReadColumnBlock(profile.value(QStringLiteral("FileList/Column")).toByteArray(),
                                             DefaultListColumnWidths());
        QCOMPARE(columns.size(), size_t(COL_COUNT));
        QVERIFY(!columns[COL_GENRE].shown);
        QVERIFY(columns[COL_ARTIST].shown);
        const auto keys =
            ReadSortBlock(profile.value(QStringLiteral("FileList/SortEx")).toByteArray(), COL_COUNT);
        QCOMPARE(keys.size(), size_t(1));
        QCOMPARE(keys[0].nColumn, int(COL_DURATION));
        QCOMPARE(keys[0].bAscending, 0);
        QCOMPARE(profile.value(QStringLiteral("Position/") + CKovaDlg::PlacementKey()).toByteArray().size(),
                 44);
        // The tree was hidden at the close; its last width is kept.
        QCOMPARE(profile.value(QStringLiteral("splt/init_v103/VertSplitPos")).toInt(), 200);
    }

    void secondCopyEndsAtOnce()
    {
        const QString program = TestEnv::BinDir() + QStringLiteral("/tarnwick");
        if (!QFileInfo(program).isExecutable())
            QSKIP("tarnwick is not built");
        const QDir runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
        const QStringList before = runtime.entryList(QDir::Files | QDir::System | QDir::Hidden);

        QProcess first;
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        // The first copy holds its lock once a new file stands in the runtime folder.
        QTRY_VERIFY_WITH_TIMEOUT(
            runtime.entryList(QDir::Files | QDir::System | QDir::Hidden).size() > before.size(), 20000);

        QProcess second;
        second.start(program, {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);

        first.kill();
        first.waitForFinished();
    }
};

int main(int argc, char** argv)
{
    // The child runs in the environment the parent test set up.
    if (qEnvironmentVariableIsSet(kChildVariable))
        return RunClosingChild(argc, argv);
    TestEnv::Isolate();
    int status = 0;
    {
        QApplication app(argc, argv);
        TestMainProcess test;
        status = QTest::qExec(&test, argc, argv);
    }
    TestEnv::Cleanup();
    return status;
}

#include "tst_mainprocess.moc"
