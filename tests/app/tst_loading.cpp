// Tests of filling the main window's list: tree selections (replace, Shift
// append, Ctrl with subfolders), the add commands through their dialog
// seams, Cancel in the middle of a scan, a new run while a message box of
// the old one is open, drops on the list, and closing during a load (in a
// child process, as the close handling ends the process).
#include "AudioFileInfo.h"
#include "CFileTreeCtrl.h"
#include "CFolderDialog.h"
#include "CKovaApp.h"
#include "CKovaDlg.h"
#include "CMyDropTarget.h"
#include "CProcessing.h"
#include "CReportCtrl.h"
#include "FileDialog.h"
#include "Fixtures.h"
#include "KovaCommands.h"
#include "ListColumns.h"
#include "MainStatusBar.h"
#include "MessageBox.h"
#include "ReportListBusy.h"
#include "Settings.h"
#include "StatusSummary.h"
#include "TestGuiMain.h"
#include "WindowTestHelpers.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace WindowTest;

namespace {

const char kChildVariable[] = "TARNWICK_LOADING_CHILD";

QString Home()
{
    return QDir::homePath();
}

// The fixture tree:
//   tree/   b.mp3  SONG.MP3  a[1].mp3  *.mp3  notes.txt  x.mp3 (a FIFO)
//   tree/.hidden/h.mp3
//   tree/sub/c.mp3
//   tree/sub/deep/d.mp3   tree/sub/deep/back -> tree/sub (a link loop)
QString TreeRoot()
{
    return Home() + QStringLiteral("/tree");
}

// A folder with a file libmpg123 rejects first in byte order, then good ones.
QString TroubleFolder()
{
    return Home() + QStringLiteral("/trouble");
}

// Many files in nested folders, for Cancel and closing during a load.
QString DeepFolder()
{
    return Home() + QStringLiteral("/deep");
}

bool MakeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool SortedByName(const CReportCtrl* list)
{
    const QStringList names = Column(list, COL_NAME);
    for (qsizetype i = 1; i < names.size(); ++i)
        if (QString::compare(names[i - 1], names[i], Qt::CaseSensitive) > 0)
            return false;
    return true;
}

std::unique_ptr<QMimeData> UrlData(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// Enter, move and drop at a point of target → whether the drop was taken.
bool Drop(QWidget* target, const QMimeData* data)
{
    const QPoint pos(10, 10);
    QDragEnterEvent enter(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(pos), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

// The child: opens the window on the deep folder and closes it while the
// load runs; the close handling ends the process with 1.
int RunClosingChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    CKovaApp::StartServices();
    g_Settings.LastDir = DeepFolder();
    CKovaDlg window;
    window.show();
    QCoreApplication::processEvents();
    window.LoadTreeFolder(DeepFolder(), Qt::ControlModifier);
    QElapsedTimer waited;
    waited.start();
    while (!(window.IsLoading() && window.List()->GetItemCount() > 0)) {
        if (!window.IsLoading() || waited.elapsed() > 20000)
            return 3;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    window.close();
    return 0; // not reached
}

} // namespace

class TestLoading : public QObject
{
    Q_OBJECT

    QString m_strSong; // one small tagged MP3 the fixtures copy

    std::unique_ptr<CKovaDlg> Open()
    {
        auto window = std::make_unique<CKovaDlg>();
        window->show();
        // The start folder is selected once the event loop runs.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        WaitForTheLoad(*window);
        return window;
    }

    static void WaitForTheLoad(CKovaDlg& window)
    {
        // A drop starts its run from a queued call.
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsLoading(), 30000);
    }

    void Copy(const QString& to) { QVERIFY2(QFile::copy(m_strSong, to), qPrintable(to)); }

private slots:
    void initTestCase()
    {
        CKovaApp::StartServices();
        CKovaDlg::SetExitFunction([](int) {});
        // Nothing is loaded at the start unless a test says so.
        g_Settings.LastDir.clear();

        m_strSong = Home() + QStringLiteral("/song.mp3");
        QString error;
        QVERIFY2(MakeMp3(m_strSong, {.seconds = 0.3, .id3v2 = true, .title = QStringLiteral("Song")}, &error),
                 qPrintable(error));

        const QString root = TreeRoot();
        for (const char* folder : {"", "/.hidden", "/sub", "/sub/deep"})
            QVERIFY(QDir().mkpath(root + QLatin1String(folder)));
        for (const char* name : {"/b.mp3", "/SONG.MP3", "/a[1].mp3", "/*.mp3", "/.hidden/h.mp3", "/sub/c.mp3",
                                 "/sub/deep/d.mp3"})
            Copy(root + QLatin1String(name));
        QVERIFY(MakeFile(root + QStringLiteral("/notes.txt"), "text"));
        QVERIFY(::mkfifo(QFile::encodeName(root + QStringLiteral("/x.mp3")).constData(), 0600) == 0);
        QVERIFY(QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/sub/deep/back")));

        QVERIFY(QDir().mkpath(TroubleFolder()));
        QVERIFY(MakeFile(TroubleFolder() + QStringLiteral("/0 bad.mp3"), QByteArray(4096, '\x11')));
        for (const char* name : {"/1.mp3", "/2.mp3"})
            Copy(TroubleFolder() + QLatin1String(name));

        // 4 folders of 40 files, each with 4 subfolders of 40: 800 files.
        for (int i = 0; i < 4; ++i) {
            const QString top = DeepFolder() + QStringLiteral("/%1").arg(i);
            for (int j = -1; j < 4; ++j) {
                const QString folder = j < 0 ? top : top + QStringLiteral("/%1").arg(j);
                QVERIFY(QDir().mkpath(folder));
                for (int k = 0; k < 40; ++k)
                    QVERIFY(QFile::link(m_strSong,
                                        folder + QStringLiteral("/%1.mp3").arg(k, 2, 10, QLatin1Char('0'))));
            }
        }
    }

    void cleanup()
    {
        MessageBox::ClearNextAnswers();
        FileDialog::ClearNextAnswers();
        CFolderDialog::ClearNextAnswers();
        g_bListBusy.store(0);
    }

    void treeLoads_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("names");
        const QStringList own{QStringLiteral("*.mp3"), QStringLiteral("a[1].mp3"), QStringLiteral("b.mp3"),
                              QStringLiteral("SONG.MP3")};
        // Replaced: only the folder's own files; no FIFO, no hidden folder.
        QTest::newRow("replace") << int(Qt::NoModifier) << own;
        // Ctrl: the subfolders too; the link back up the tree is not entered twice.
        QTest::newRow("Ctrl") << int(Qt::ControlModifier)
                              << (own + QStringList{QStringLiteral("c.mp3"), QStringLiteral("d.mp3")});
        // Shift: appended to what was listed, the same files again too.
        QStringList twice = own + own;
        QTest::newRow("Shift") << int(Qt::ShiftModifier) << twice;
    }

    void treeLoads()
    {
        QFETCH(int, modifiers);
        QFETCH(QStringList, names);
        auto window = Open();
        window->LoadTreeFolder(TreeRoot(), Qt::NoModifier);
        WaitForTheLoad(*window);
        QCOMPARE(window->List()->GetItemCount(), 4);

        window->LoadTreeFolder(TreeRoot(), Qt::KeyboardModifiers(modifiers));
        QVERIFY(window->IsLoading());
        QCOMPARE(window->windowTitle(),
                 QStringLiteral("Loading files, this may takes up to minutes, please wait..."));
        WaitForTheLoad(*window);

        QStringList listed = Column(window->List(), COL_NAME);
        QVERIFY2(SortedByName(window->List()), qPrintable(listed.join(QLatin1Char('|'))));
        listed.sort(Qt::CaseSensitive);
        names.sort(Qt::CaseSensitive);
        QCOMPARE(listed, names);
        QVERIFY(ListAndTotalsAgree(*window));
        QCOMPARE(window->windowTitle(), QStringLiteral("Tarnwick"));
        QCOMPARE(window->List()->GetHeaderArrow(COL_NAME), 1);
        QVERIFY(!window->Processing()->isVisible());
        QCOMPARE(g_bListBusy.load(), 0);
    }

    void treeSelectionLoadsItsFolder()
    {
        g_Settings.LastDir = TreeRoot();
        auto window = Open();
        g_Settings.LastDir.clear();
        // The start folder was loaded once the window was shown.
        QCOMPARE(window->List()->GetItemCount(), 4);
        QVERIFY(ListAndTotalsAgree(*window));

        // An item without a folder keeps the list; a hidden tree loads nothing.
        window->LoadTreeFolder(QString(), Qt::NoModifier);
        QVERIFY(!window->IsLoading());
        window->Commands()->Action(ID_VIEW_TREE)->trigger();
        window->Tree()->SelectPath(TreeRoot() + QStringLiteral("/sub"), false);
        QVERIFY(!window->IsLoading());
        QCOMPARE(window->List()->GetItemCount(), 4);
        window->Commands()->Action(ID_VIEW_TREE)->trigger();

        // A folder gone since the tree listed it: the list stays as it was.
        const QString gone = Home() + QStringLiteral("/gone");
        window->LoadTreeFolder(gone, Qt::NoModifier);
        WaitForTheLoad(*window);
        QCOMPARE(window->List()->GetItemCount(), 4);
    }

    void addCommands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("answer");
        QTest::addColumn<QStringList>("names");
        const QString root = TreeRoot();
        // Names are looked up as they stand; another type is listed (unusable);
        // a missing file and the FIFO add nothing.
        QTest::newRow("Add File(s)") << int(ID_FILE_ADDFILES)
                                     << QStringList{root + QStringLiteral("/a[1].mp3"),
                                                    root + QStringLiteral("/*.mp3"),
                                                    root + QStringLiteral("/notes.txt"),
                                                    root + QStringLiteral("/missing.mp3"),
                                                    root + QStringLiteral("/x.mp3")}
                                     << QStringList{QStringLiteral("*.mp3"), QStringLiteral("a[1].mp3"),
                                                    QStringLiteral("notes.txt")};
        QTest::newRow("Add Folder excluding Subfolders")
            << int(ID_FILE_ADDFOLDER) << QStringList{root + QStringLiteral("/sub")}
            << QStringList{QStringLiteral("c.mp3")};
        QTest::newRow("Add Folder including Subfolders")
            << int(ID_FILE_ADDSUBFOLDERS) << QStringList{root + QStringLiteral("/sub")}
            << QStringList{QStringLiteral("c.mp3"), QStringLiteral("d.mp3")};
    }

    void addCommands()
    {
        QFETCH(int, command);
        QFETCH(QStringList, answer);
        QFETCH(QStringList, names);
        auto window = Open();
        const bool files = command == ID_FILE_ADDFILES;

        // Cancelled: nothing changes, not even the status bar.
        window->StatusBar()->SetPaneText(0, QStringLiteral("unchanged"));
        if (files)
            FileDialog::SetNextAnswer({});
        else
            CFolderDialog::SetNextAnswer(CFolderDialog::kCancelled);
        window->Commands()->Action(command)->trigger();
        QVERIFY(!window->IsLoading());
        QCOMPARE(window->StatusBar()->PaneText(0), QStringLiteral("unchanged"));
        QCOMPARE(window->List()->GetItemCount(), 0);

        // libmpg123 rejects the text file: its box is answered.
        if (files) {
            FileDialog::SetNextAnswer(answer);
            MessageBox::SetNextAnswer(MessageBox::kOk);
        } else
            CFolderDialog::SetNextAnswer(CFolderDialog::kChosen, answer.front());
        window->Commands()->Action(command)->trigger();
        if (!files)
            QCOMPARE(CFolderDialog::LastTitle(), command == ID_FILE_ADDFOLDER
                                                     ? QStringLiteral("Add a Folder excluding sub-folders")
                                                     : QStringLiteral("Add a Folder including sub-folders"));
        WaitForTheLoad(*window);
        QCOMPARE(Column(window->List(), COL_NAME), names);
        QVERIFY(ListAndTotalsAgree(*window));
        if (files) {
            const int text = int(names.indexOf(QStringLiteral("notes.txt")));
            QCOMPARE(window->List()->GetRowOwnerData(text)->m_bUnusable, 1);
            QVERIFY(MessageBox::LastText().startsWith(QStringLiteral("Trouble with mpg123: ")));
            QCOMPARE(MessageBox::PendingAnswers(), 0);
        }
    }

    void cancelStopsTheScanAndKeepsTheRows()
    {
        // The load of the deep folder stops at a box (a file libmpg123 rejects,
        // placed first); Cancel is pressed while it is open.
        const QString stop = DeepFolder() + QStringLiteral("/1/!.mp3");
        QVERIFY(MakeFile(stop, QByteArray(4096, '\x11')));
        auto window = Open();
        int rowsAtTheBox = -1;
        WhenBoxOpens(window.get(), [&window, &rowsAtTheBox](QMessageBox* box) {
            rowsAtTheBox = window->List()->GetItemCount();
            window->Processing()->findChild<QPushButton*>()->click();
            box->accept();
        });
        window->LoadTreeFolder(DeepFolder(), Qt::ControlModifier);
        WaitForTheLoad(*window);
        QFile::remove(stop);

        // Folder 0 with its subfolders (200 files, all listed before the box
        // showed), then the rejected file; nothing after Cancel.
        QCOMPARE(rowsAtTheBox, 200);
        QCOMPARE(window->List()->GetItemCount(), 201);
        QVERIFY(ListAndTotalsAgree(*window));
        QVERIFY(SortedByName(window->List()));
        QCOMPARE(window->List()->GetHeaderArrow(COL_NAME), 1);
        QCOMPARE(g_bListBusy.load(), 0);
        QVERIFY(!window->Processing()->isVisible());
        // Drops are taken again, as Join will be.
        QVERIFY(window->DropTarget() && Drop(window->List()->viewport(), UrlData({m_strSong}).get()));
        WaitForTheLoad(*window);
        QCOMPARE(window->List()->GetItemCount(), 202);
    }

    void newRunWhileABoxOfTheOldRunIsOpen()
    {
        auto window = Open();
        window->LoadTreeFolder(TreeRoot(), Qt::NoModifier);
        WaitForTheLoad(*window);
        bool secondEnded = false;
        // While the first run waits for its box, a second folder is selected;
        // it starts at once and ends while the box is still open.
        WhenBoxOpens(window.get(), [&](QMessageBox* box) {
            window->LoadTreeFolder(TreeRoot() + QStringLiteral("/sub"), Qt::ControlModifier);
            QTRY_VERIFY(!window->IsLoading());
            secondEnded = box->isVisible();
            box->accept();
        });
        window->LoadTreeFolder(TroubleFolder(), Qt::NoModifier);
        QTRY_VERIFY(secondEnded);
        WaitForTheLoad(*window);
        // The first run adds nothing after its box closed.
        QTest::qWait(300);
        QCOMPARE(Column(window->List(), COL_NAME),
                 (QStringList{QStringLiteral("c.mp3"), QStringLiteral("d.mp3")}));
        QVERIFY(ListAndTotalsAgree(*window));
    }

    void drops()
    {
        auto window = Open();
        QWidget* viewport = window->List()->viewport();
        QSignalSpy dropped(window->DropTarget(), &CMyDropTarget::FilesDropped);
        const QString root = TreeRoot();
        const QStringList paths{root + QStringLiteral("/b.mp3"), root + QStringLiteral("/notes.txt"),
                                root + QStringLiteral("/SONG.MP3"), root + QStringLiteral("/sub")};
        QVERIFY(Drop(viewport, UrlData(paths).get()));
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped.front().front().toStringList(), paths);
        WaitForTheLoad(*window);
        // A dropped file of another type is left out; a folder brings its subfolders.
        QCOMPARE(window->List()->GetItemCount(), 4);
        QVERIFY(ListAndTotalsAgree(*window));
        QCOMPARE(window->windowTitle(), QStringLiteral("Tarnwick"));

        // Listed files are not added again; a folder is always scanned.
        QVERIFY(Drop(viewport, UrlData({root + QStringLiteral("/b.mp3"), root + QStringLiteral("/sub/c.mp3"),
                                        root + QStringLiteral("/sub")})
                                   .get()));
        WaitForTheLoad(*window);
        QCOMPARE(window->List()->GetItemCount(), 6);
        QCOMPARE(Column(window->List(), COL_NAME).count(QStringLiteral("c.mp3")), 2);

        // Refused: our own drags, web addresses, drops beside the list, and
        // drops while a run is active.
        auto own = UrlData({root + QStringLiteral("/a[1].mp3")});
        own->setData(QString::fromLatin1(CMyDropTarget::kOwnDragMimeType), QByteArray());
        QVERIFY(!Drop(viewport, own.get()));
        auto web = std::make_unique<QMimeData>();
        web->setUrls({QUrl(QStringLiteral("http://example.org/a.mp3"))});
        QVERIFY(!Drop(viewport, web.get()));
        QVERIFY(!Drop(window->Tree()->viewport(), UrlData({root + QStringLiteral("/a[1].mp3")}).get()));
        window->LoadTreeFolder(DeepFolder(), Qt::ShiftModifier | Qt::ControlModifier);
        QVERIFY(!Drop(viewport, UrlData({root + QStringLiteral("/a[1].mp3")}).get()));
        WaitForTheLoad(*window);
        QCOMPARE(window->List()->GetItemCount(), 6 + 800);
        QCOMPARE(window->List()->m_aSortKeys.front().nColumn, int(COL_NAME));
        QVERIFY(!Column(window->List(), COL_NAME).contains(QStringLiteral("a[1].mp3")));
    }

    void closingDuringALoadEndsWithOne()
    {
        QFile::remove(ConfigFilePath());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 1);
        g_Settings.LastDir.clear();
        StartSettings();
        QCOMPARE(g_Settings.LastDir, DeepFolder());
        g_Settings.LastDir.clear();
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
        TestLoading test;
        status = QTest::qExec(&test, argc, argv);
    }
    TestEnv::Cleanup();
    return status;
}

#include "tst_loading.moc"
