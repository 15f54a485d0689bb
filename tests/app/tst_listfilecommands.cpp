// Tests of the list's file commands in the main window: renaming in place
// (refused names, an existing name, Esc), deleting files (only on Yes,
// unlinked, never an undecodable name), Open on a file gone while a load
// sorts the list during its box, opening and showing through a recording
// stand-in for xdg-open, the double click and the context menu, dragging rows
// out, and keys pressed inside an editor.
#include "../platform/StandInOpener.h"
#include "AudioFileInfo.h"
#include "CFileTreeCtrl.h"
#include "CKovaApp.h"
#include "CKovaDlg.h"
#include "CMyDropTarget.h"
#include "CReportCtrl.h"
#include "DesktopShell.h"
#include "Fixtures.h"
#include "KovaCommands.h"
#include "ListColumns.h"
#include "ListDragOut.h"
#include "MainStatusBar.h"
#include "MessageBox.h"
#include "Settings.h"
#include "StatusSummary.h"
#include "TestGuiMain.h"
#include "WindowTestHelpers.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace WindowTest;

namespace {

// Long enough for a loaded machine; answers normally come in milliseconds.
constexpr int kWaitMs = 30000;

// Every folder and source MP3 the tests build sits under this path, so the fixtures and the trash
// folder checked in deleteFiles share one root.
QString Home()
{
    return QDir::homePath();
}

// Returns an empty array when the file cannot be opened, so a missing file never equals real
// contents; renameInPlace checks its baseline is non-empty before relying on that.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists plain and system file entries but no folders or dot entries, sorted by name, so the result
// can be compared with a sorted expected list and a subfolder such as "sub" never shows up in it.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Clears the selection on every row first, then marks each listed row selected and focused in the
// order given, so rows chosen by an earlier step never stay selected.
void SelectOnly(CReportCtrl* list, std::initializer_list<int> rows)
{
    list->ApplyStateToRows(ROW_ANY, ROW_UNSELECTED);
    for (const int row : rows)
        list->ApplyRowState(row, ROW_SELECTED | ROW_FOCUSED);
}

// Centre of the row's name cell in viewport coordinates, the frame that clicks and mouse events
// sent to the viewport expect.
QPoint RowPoint(const CReportCtrl* list, int row)
{
    return list->visualRect(list->model()->index(row, COL_NAME)).center();
}

// Builds and sends each mouse event synchronously, so a press, moves and a release can be
// separated by checks; button is the one that changed, while buttons is the set held afterwards,
// which is why moves pass NoButton with LeftButton held.
void SendMouse(QWidget* target, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

// Each private slot is one Qt test; the ones with a _data partner run once per data row, with init
// and cleanup around each run.
class TestListFileCommands : public QObject
{
    Q_OBJECT

    QString m_strSong;  // one small tagged MP3
    QString m_strOther; // another, with other bytes
    // Created once in initTestCase and reset before every test, it records the shell calls that
    // the open, folder and properties commands make.
    std::unique_ptr<StandInOpener> m_pOpener;

    // A fresh folder of copies of the fixture (names ending in '*' get the
    // other one's bytes).
    QString MakeFolder(const QString& name, const QStringList& files)
    {
        // Deletes any earlier folder of the same name first, so each data row starts from only the
        // listed files; an empty result means mkpath or a copy failed.
        const QString folder = Home() + QLatin1Char('/') + name;
        QDir(folder).removeRecursively();
        if (!QDir().mkpath(folder))
            return {};
        // Taken by value so chop edits the copy, not the caller's list; for example "b.mp3*" is
        // written as b.mp3 with m_strOther's bytes.
        for (QString file : files) {
            const bool other = file.endsWith(QLatin1Char('*'));
            if (other)
                file.chop(1);
            // QFile::copy refuses to overwrite, so a name listed twice makes the whole call fail
            // and return an empty string.
            if (!QFile::copy(other ? m_strOther : m_strSong, folder + QLatin1Char('/') + file))
                return {};
        }
        return folder;
    }

    // The window with folder listed (sorted by name).
    std::unique_ptr<CKovaDlg> Open(const QString& folder)
    {
        // Shows and activates the window, then handles pending events twice, so events posted
        // while the first round runs are also handled before the folder load starts.
        auto window = std::make_unique<CKovaDlg>();
        window->show();
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        window->LoadTreeFolder(folder, Qt::NoModifier);
        WaitForTheLoad(*window);
        return window;
    }

    // Handles pending events once before polling, then QTRY polls IsLoading until it is false,
    // failing the test after kWaitMs.
    static void WaitForTheLoad(CKovaDlg& window)
    {
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(!window.IsLoading(), kWaitMs);
    }

    // Runs the command through its QAction, the same trigger a menu item or shortcut uses, rather
    // than calling a handler directly.
    static void Run(CKovaDlg& window, int command) { window.Commands()->Action(command)->trigger(); }

private slots:
    // Runs once before all tests: the exit function is replaced with one that ignores its code,
    // and LastDir is cleared before any window is created.
    void initTestCase()
    {
        CKovaApp::StartServices();
        CKovaDlg::SetExitFunction([](int) {});
        g_Settings.LastDir.clear();
        m_strSong = Home() + QStringLiteral("/song.mp3");
        m_strOther = Home() + QStringLiteral("/other.mp3");
        QString error;
        // The song is 0.3 s long with an ID3v2 tag and a title; the other is 0.2 s at 880 and
        // untagged, so their bytes differ, which renameInPlace checks.
        QVERIFY2(MakeMp3(m_strSong, {.seconds = 0.3, .id3v2 = true, .title = QStringLiteral("Song")}, &error),
                 qPrintable(error));
        QVERIFY2(MakeMp3(m_strOther, {.seconds = 0.2, .frequency = 880}, &error), qPrintable(error));
        m_pOpener = std::make_unique<StandInOpener>();
        QVERIFY(m_pOpener->IsValid());
    }

    // Runs before every test and data row, so recorded opener calls and queued shell answers never
    // carry over from the previous one.
    void init()
    {
        m_pOpener->Reset();
        DesktopShell::ClearNextAnswers();
    }

    // Answers a row did not use are dropped, the drag runner goes back to its default, and any
    // shell request still running is awaited, so none of them shows up in the next row's counts.
    void cleanup()
    {
        MessageBox::ClearNextAnswers();
        ListDragOut::SetRunner({});
        QTRY_COMPARE_WITH_TIMEOUT(DesktopShell::RunningRequests(), 0, kWaitMs);
    }

    void cleanupTestCase() { m_pOpener.reset(); }

    // renamed means the file ends up under the typed name; failed means the "Fail to Rename File!"
    // box is expected; the Esc row expects neither.
    void renameInPlace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<bool>("failed");
        const int enter = Qt::Key_Return;
        QTest::newRow("new name") << QStringLiteral("c d.mp3") << enter << true << false;
        // The target exists: never replaced.
        QTest::newRow("existing name") << QStringLiteral("b.mp3") << enter << false << true;
        // Names that would leave the folder or name nothing.
        QTest::newRow("up and out") << QStringLiteral("../x.mp3") << enter << false << true;
        // The sub folder exists (renameInPlace creates it), so this name is refused even though
        // there is a real folder it could go into.
        QTest::newRow("into a folder") << QStringLiteral("sub/x.mp3") << enter << false << true;
        QTest::newRow("dot dot") << QStringLiteral("..") << enter << false << true;
        QTest::newRow("dot") << QStringLiteral(".") << enter << false << true;
        // A null QString, typed into the editor as nothing at all.
        QTest::newRow("empty") << QString() << enter << false << true;
        // A valid new name with Esc shows that Esc cancels the edit instead of submitting it.
        QTest::newRow("Esc") << QStringLiteral("c.mp3") << int(Qt::Key_Escape) << false << false;
    }

    void renameInPlace()
    {
        QFETCH(QString, name);
        QFETCH(int, key);
        QFETCH(bool, renamed);
        QFETCH(bool, failed);
        const QString folder =
            MakeFolder(QStringLiteral("rename"), {QStringLiteral("a.mp3"), QStringLiteral("b.mp3*")});
        // Gives "sub/x.mp3" a real folder to land in; the check near the end confirms it stays
        // empty.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        const QByteArray a = Bytes(folder + QStringLiteral("/a.mp3"));
        const QByteArray b = Bytes(folder + QStringLiteral("/b.mp3"));
        // With different contents, the byte checks below show which file ended up under which
        // name.
        QVERIFY(!a.isEmpty() && a != b);
        auto window = Open(folder);
        CReportCtrl* list = window->List();
        QCOMPARE(Column(list, COL_NAME), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
        // The row's record is kept so the test can check that a rename keeps the same owner data
        // object on row 0 instead of building a new one.
        const CAudioFileInfo* record = list->GetRowOwnerData(0);
        SelectOnly(list, {0});

        Run(*window, ID_LIST_RENAME);
        QVERIFY(list->IsEditActive());
        QCOMPARE(list->EditRow(), 0);
        // The editor starts from the row's current name, which is what the cell gets back on a
        // refused rename or Esc.
        QCOMPARE(list->m_strTextBeforeEdit, QStringLiteral("a.mp3"));
        // One Ok is queued for the failure box; rows where no box appears leave it unused, and
        // cleanup drops it.
        const int boxes = MessageBox::ShownCount();
        MessageBox::SetNextAnswer(MessageBox::kOk);
        list->Editor()->setText(name);
        QTest::keyClick(list->Editor(), Qt::Key(key));
        QVERIFY(!list->IsEditActive());

        // On a refused name the box's text, caption and icon are checked; QTRY waits in case the
        // box is shown later from the event loop.
        if (failed) {
            // The old name is back in the cell before the box shows.
            QCOMPARE(list->GetCellText(0, COL_NAME), QStringLiteral("a.mp3"));
            QTRY_COMPARE(MessageBox::ShownCount(), boxes + 1);
            QCOMPARE(MessageBox::LastText(), QStringLiteral("Fail to Rename File!"));
            QCOMPARE(MessageBox::LastCaption(), QStringLiteral("Tarnwick"));
            QVERIFY(MessageBox::LastIcon() == MessageIcon::None);
        } else {
            // Handles pending events so that a box posted for later would already have been
            // counted before the check.
            QCoreApplication::processEvents();
            QCOMPARE(MessageBox::ShownCount(), boxes);
        }
        const QString now = renamed ? name : QStringLiteral("a.mp3");
        QCOMPARE(list->GetCellText(0, COL_NAME), now);
        QCOMPARE(list->GetRowOwnerData(0), record);
        // Sorted to match Entries' order: for "c d.mp3" the expected list is b.mp3 then "c d.mp3";
        // for refused rows it stays a.mp3, b.mp3.
        QStringList names{now, QStringLiteral("b.mp3")};
        names.sort();
        QCOMPARE(Entries(folder), names);
        // Whatever name now holds a.mp3's bytes, and b.mp3 still holds its own, so a refused
        // "existing name" never overwrote b.mp3.
        QCOMPARE(Bytes(folder + QLatin1Char('/') + now), a);
        QCOMPARE(Bytes(folder + QStringLiteral("/b.mp3")), b);
        QVERIFY(Entries(folder + QStringLiteral("/sub")).isEmpty());
        // "../x.mp3" would have landed in the home folder, one level above the rename folder.
        QVERIFY(!QFileInfo::exists(Home() + QStringLiteral("/x.mp3")));
    }

    void keysInsideAnEditorLeaveTheRowsAlone_data()
    {
        // treeEditor picks the folder tree's label editor instead of the list's rename editor; key
        // and modifiers are stored as ints in the data table.
        QTest::addColumn<bool>("treeEditor");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("F2, rename editor") << false << int(Qt::Key_F2) << int(Qt::NoModifier);
        QTest::newRow("Shift+Del, rename editor") << false << int(Qt::Key_Delete) << int(Qt::ShiftModifier);
        QTest::newRow("F2, tree's label editor") << true << int(Qt::Key_F2) << int(Qt::NoModifier);
        QTest::newRow("Shift+Del, tree's label editor")
            << true << int(Qt::Key_Delete) << int(Qt::ShiftModifier);
    }

    void keysInsideAnEditorLeaveTheRowsAlone()
    {
        QFETCH(bool, treeEditor);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        const QString folder =
            MakeFolder(QStringLiteral("keys"),
                       {QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")});
        // Gives the tree a folder node whose label can be edited.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/label")));
        auto window = Open(folder);
        CReportCtrl* list = window->List();
        SelectOnly(list, {1});
        QLineEdit* editor = nullptr;
        if (treeEditor) {
            CFileTreeCtrl* tree = window->Tree();
            // Selecting the node starts a load of that folder, which is awaited; the next load
            // brings back the three file rows and clears the selection again.
            QVERIFY(tree->SelectPath(folder + QStringLiteral("/label"), false));
            WaitForTheLoad(*window);
            window->LoadTreeFolder(folder, Qt::NoModifier); // the rows back
            WaitForTheLoad(*window);
            SelectOnly(list, {1});
            Run(*window, ID_TREE_RENAME);
            // The tree's editor is found as the widget with focus and must sit inside the tree.
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY(editor && tree->isAncestorOf(editor));
        } else {
            Run(*window, ID_LIST_RENAME);
            editor = list->Editor();
            QVERIFY(editor && editor->hasFocus());
        }
        editor->setText(QStringLiteral("typed"));
        editor->selectAll();
        const int boxes = MessageBox::ShownCount();
        // Two Yes answers are queued so that, if the key reached a row command such as a rename or
        // delete confirmation, its boxes would go through and the counts below would change; an
        // unchanged ShownCount shows no box appeared.
        MessageBox::SetNextAnswer(MessageBox::kYes);
        MessageBox::SetNextAnswer(MessageBox::kYes);

        QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCoreApplication::processEvents();
        QCOMPARE(MessageBox::ShownCount(), boxes);
        QCOMPARE(list->GetItemCount(), 3);
        QCOMPARE(Entries(folder).size(), 3);
        QCOMPARE(list->NextRowIn(ROW_SELECTED, -1), 1);
        // The list's rename editor stays open after the key; in the tree case the list never had
        // one.
        QCOMPARE(list->IsEditActive(), !treeEditor);
        QVERIFY(editor->hasFocus());
        // Esc closes the editor before the window is destroyed.
        QTest::keyClick(editor, Qt::Key_Escape);
    }

    void deleteFiles_data()
    {
        QTest::addColumn<bool>("selected");
        // Codes are queued for the box by MessageBox::SetNextAnswer; "Esc" and "close" instead act
        // on the real box through WhenBoxOpens.
        QTest::addColumn<QString>("reply"); // an answer code, or "Esc" / "close" on the real box
        QTest::addColumn<bool>("deleted");
        QTest::newRow("Yes") << true << QStringLiteral("6") << true;
        QTest::newRow("No") << true << QStringLiteral("7") << false;
        QTest::newRow("Cancel code") << true << QStringLiteral("2") << false;
        QTest::newRow("no answer") << true << QStringLiteral("0") << false;
        QTest::newRow("Esc") << true << QStringLiteral("Esc") << false;
        QTest::newRow("closed") << true << QStringLiteral("close") << false;
        // With nothing selected the box only has Ok, and code 1 answers it.
        QTest::newRow("nothing selected") << false << QStringLiteral("1") << false;
    }

    void deleteFiles()
    {
        QFETCH(bool, selected);
        QFETCH(QString, reply);
        QFETCH(bool, deleted);
        // Three files, one of them a link to a file outside the folder, and
        // a name that is not valid UTF-8.
        ::unlink((QFile::encodeName(Home()) + "/delete/d\xff.mp3").constData());
        const QString folder =
            MakeFolder(QStringLiteral("delete"), {QStringLiteral("a.mp3"), QStringLiteral("c.mp3")});
        const QString target = MakeFolder(QStringLiteral("delete-target"), {QStringLiteral("t.mp3")});
        // b.mp3 is a symbolic link to t.mp3 in a separate folder, so deleting it must remove the
        // link and leave t.mp3.
        QVERIFY(QFile::link(target + QStringLiteral("/t.mp3"), folder + QStringLiteral("/b.mp3")));
        // Kept as raw bytes because this name has no QString form; the file is made with POSIX
        // calls for the same reason.
        const QByteArray badName = QFile::encodeName(folder) + "/d\xff.mp3";
        const QByteArray song = Bytes(m_strSong);
        // O_EXCL makes the open fail if the name already exists, which is why any earlier copy is
        // unlinked before MakeFolder runs.
        const int fd = ::open(badName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, song.constData(), size_t(song.size())), ssize_t(song.size()));
        ::close(fd);

        auto window = Open(folder);
        CReportCtrl* list = window->List();
        // Four rows: a.mp3, the b.mp3 link, c.mp3 and the undecodable name.
        QCOMPARE(list->GetItemCount(), 4);
        if (selected)
            list->ApplyStateToRows(ROW_ANY, ROW_SELECTED);
        else
            list->ApplyStateToRows(ROW_ANY, ROW_UNSELECTED);
        const int boxes = MessageBox::ShownCount();
        // Esc and close go through the real QMessageBox; every other reply is queued as an answer
        // code.
        if (reply == QLatin1String("Esc") || reply == QLatin1String("close")) {
            WhenBoxOpens(window.get(), [reply](QMessageBox* box) {
                if (reply == QLatin1String("Esc"))
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    box->close();
            });
        } else
            MessageBox::SetNextAnswer(reply.toInt());

        Run(*window, ID_LIST_DELETEFILES);
        // Exactly one box appears whatever the reply; its text and buttons depend on whether
        // anything was selected.
        QCOMPARE(MessageBox::ShownCount(), boxes + 1);
        QCOMPARE(MessageBox::LastCaption(), QStringLiteral("Confirmation"));
        QVERIFY(MessageBox::LastIcon() == MessageIcon::Warning);
        if (!selected) {
            QCOMPARE(MessageBox::LastText(), QStringLiteral("Please select ONE file First!"));
            QCOMPARE(MessageBox::LastButtons(), MessageBox::Ok);
        } else {
            QCOMPARE(MessageBox::LastText(), QStringLiteral("Permanently Delete the File(s), Are You Sure?"));
            QCOMPARE(MessageBox::LastButtons(), MessageBox::YesNo);
        }
        // No queued answer is left over, so the box consumed the one given.
        QCOMPARE(MessageBox::PendingAnswers(), 0);

        // The undecodable name is never touched; the link goes, not its target.
        QCOMPARE(::access(badName.constData(), F_OK), 0);
        QVERIFY(QFileInfo::exists(target + QStringLiteral("/t.mp3")));
        const QStringList all{QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")};
        // Only the undecodable row is left after Yes; every decodable name, the link included, is
        // gone from the folder.
        if (deleted) {
            QCOMPARE(list->GetItemCount(), 1);
            QVERIFY(list->GetRowOwnerData(0)->m_bUndecodableName);
            // isSymLink is checked as well because QFileInfo::exists follows links, and a link
            // whose target had gone would report false.
            for (const QString& name : all)
                QVERIFY2(!QFileInfo(folder + QLatin1Char('/') + name).isSymLink() &&
                             !QFileInfo::exists(folder + QLatin1Char('/') + name),
                         qPrintable(name));
            // Deleted, not moved to the trash.
            QVERIFY(Entries(Home() + QStringLiteral("/.local/share/Trash/files")).isEmpty());
        } else {
            QCOMPARE(list->GetItemCount(), 4);
            for (const QString& name : all)
                QVERIFY2(QFileInfo(folder + QLatin1Char('/') + name).isSymLink() ||
                             QFileInfo::exists(folder + QLatin1Char('/') + name),
                         qPrintable(name));
        }
        // Checked after every reply, whether rows were removed or not.
        QVERIFY(ListAndTotalsAgree(*window));
    }

    void openMissingFileWhileALoadSorts()
    {
        // n.mp3 is row 1 when Open asks; a load appends a.mp3 and b.mp3 and
        // sorts while the box is open, so n.mp3 is row 3 when Yes is given.
        const QString folder =
            MakeFolder(QStringLiteral("open-missing"),
                       {QStringLiteral("m.mp3"), QStringLiteral("n.mp3"), QStringLiteral("z.mp3")});
        const QString more =
            MakeFolder(QStringLiteral("open-more"), {QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
        auto window = Open(folder);
        CReportCtrl* list = window->List();
        SelectOnly(list, {1});
        // The file is removed after listing, so row 1 now names a missing file.
        QVERIFY(QFile::remove(folder + QStringLiteral("/n.mp3")));

        // Set inside the box's callback and checked only after Run returns.
        bool sortedDuringTheBox = false;
        WhenBoxOpens(window.get(), [&](QMessageBox* box) {
            // A Shift load of the second folder adds a.mp3 and b.mp3 and re-sorts while the box is
            // still open; the wait runs inside the box's event loop.
            window->LoadTreeFolder(more, Qt::ShiftModifier);
            QTRY_VERIFY_WITH_TIMEOUT(!window->IsLoading(), kWaitMs);
            sortedDuringTheBox =
                Column(list, COL_NAME) == QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3"),
                                                      QStringLiteral("m.mp3"), QStringLiteral("n.mp3"),
                                                      QStringLiteral("z.mp3")};
            // Yes is given after the sort, when row 1 is b.mp3; the final list a, b, m, z shows
            // the n.mp3 row was removed and b.mp3 kept.
            box->button(QMessageBox::Yes)->click();
        });
        const int boxes = MessageBox::ShownCount();
        Run(*window, ID_LIST_OPEN);
        QTRY_COMPARE_WITH_TIMEOUT(MessageBox::ShownCount(), boxes + 1, kWaitMs);
        QCOMPARE(MessageBox::LastText(), QStringLiteral("File NOT Found!  Remove It from the List?"));
        QVERIFY(MessageBox::LastIcon() == MessageIcon::Warning);
        QCOMPARE(MessageBox::LastButtons(), MessageBox::YesNo);
        QVERIFY(sortedDuringTheBox);
        QCOMPARE(Column(list, COL_NAME), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3"),
                                                      QStringLiteral("m.mp3"), QStringLiteral("z.mp3")}));
        QVERIFY(ListAndTotalsAgree(*window));
        // A missing file is never handed to the opener.
        QVERIFY(m_pOpener->Calls().isEmpty());

        // No keeps the row.
        SelectOnly(list, {2});
        QVERIFY(QFile::remove(folder + QStringLiteral("/m.mp3")));
        MessageBox::SetNextAnswer(MessageBox::kNo);
        Run(*window, ID_LIST_OPEN);
        QTRY_COMPARE_WITH_TIMEOUT(MessageBox::ShownCount(), boxes + 2, kWaitMs);
        QCOMPARE(list->GetItemCount(), 4);
    }

    void shellRequests_data()
    {
        QTest::addColumn<int>("command");
        // The status the opener reports back for its call.
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("undecodable");
        QTest::addColumn<bool>("noApplication");
        // For the no-application rows the file is requested first and then its folder, so two
        // calls are expected.
        QTest::addColumn<QStringList>("targets"); // under the folder, "" for the folder itself
        QTest::newRow("Open") << int(ID_LIST_OPEN) << QByteArray("0") << false << false
                              << QStringList{QStringLiteral("/b c.mp3")};
        QTest::newRow("Open, no application (3)") << int(ID_LIST_OPEN) << QByteArray("3") << false << true
                                                  << QStringList{QStringLiteral("/b c.mp3"), QString()};
        QTest::newRow("Open, no application (4)") << int(ID_LIST_OPEN) << QByteArray("4") << false << true
                                                  << QStringList{QStringLiteral("/b c.mp3"), QString()};
        QTest::newRow("Open, failed") << int(ID_LIST_OPEN) << QByteArray("1") << false << false
                                      << QStringList{QStringLiteral("/b c.mp3")};
        // Without a file manager on the bus, the folder opens.
        QTest::newRow("Open Containing Folder")
            << int(ID_LIST_OPENFOLDER) << QByteArray("0") << false << false << QStringList{QString()};
        QTest::newRow("Properties") << int(ID_LIST_PROPERTIES) << QByteArray("0") << false << false
                                    << QStringList{QString()};
        // A name that is not the file's real name is never handed out.
        QTest::newRow("Open, undecodable")
            << int(ID_LIST_OPEN) << QByteArray("0") << true << false << QStringList{};
        QTest::newRow("Open Containing Folder, undecodable")
            << int(ID_LIST_OPENFOLDER) << QByteArray("0") << true << false << QStringList{};
        QTest::newRow("Properties, undecodable")
            << int(ID_LIST_PROPERTIES) << QByteArray("0") << true << false << QStringList{};
    }

    void shellRequests()
    {
        QFETCH(int, command);
        QFETCH(QByteArray, status);
        QFETCH(bool, undecodable);
        QFETCH(bool, noApplication);
        QFETCH(QStringList, targets);
        ::unlink((QFile::encodeName(Home()) + "/shell/z\xff.mp3").constData());
        const QString folder =
            MakeFolder(QStringLiteral("shell"), {QStringLiteral("a.mp3"), QStringLiteral("b c.mp3")});
        // The bad name is reached by a raw rename from tmp.mp3, since a QString cannot express it.
        const QByteArray badName = QFile::encodeName(folder) + "/z\xff.mp3";
        QVERIFY(QFile::copy(m_strSong, folder + QStringLiteral("/tmp.mp3")));
        QCOMPARE(
            ::rename(QFile::encodeName(folder + QStringLiteral("/tmp.mp3")).constData(), badName.constData()),
            0);
        auto window = Open(folder);
        CReportCtrl* list = window->List();
        // Sorted by name, a.mp3 is row 0, "b c.mp3" row 1 and the undecodable name row 2.
        QCOMPARE(list->GetItemCount(), 3);
        SelectOnly(list, {undecodable ? 2 : 1});
        m_pOpener->SetStatus(status);
        const int boxes = MessageBox::ShownCount();
        // The no-application box is answered with Ok up front.
        if (noApplication)
            MessageBox::SetNextAnswer(MessageBox::kOk);

        // Baseline for the "refused at once" check below.
        const int requests = DesktopShell::RequestCount();
        Run(*window, command);
        QStringList expected;
        for (const QString& target : targets)
            expected << StandInOpener::Call(folder + target);
        if (expected.isEmpty())
            QCOMPARE(DesktopShell::RequestCount(), requests); // refused at once
        else
            QTRY_COMPARE_WITH_TIMEOUT(m_pOpener->Calls().size(), expected.size(), kWaitMs);
        // All requests must finish before the call list is compared, so no late call is missed.
        QTRY_COMPARE_WITH_TIMEOUT(DesktopShell::RunningRequests(), 0, kWaitMs);
        QCOMPARE(m_pOpener->Calls(), expected);
        // Only the no-application statuses show a box; the failed status "1" shows none.
        QCOMPARE(MessageBox::ShownCount(), boxes + (noApplication ? 1 : 0));
        if (noApplication) {
            QCOMPARE(
                MessageBox::LastText(),
                QStringLiteral("There is no application associated with the given file name extension."));
            QVERIFY(MessageBox::LastIcon() == MessageIcon::Warning);
            QCOMPARE(MessageBox::LastCaption(), QStringLiteral("Tarnwick"));
        }
        // No shell command removes or adds a row.
        QCOMPARE(list->GetItemCount(), 3);
    }

    void doubleClickOpensAndRightClickShowsTheMenu()
    {
        const QString folder =
            MakeFolder(QStringLiteral("mouse"), {QStringLiteral("a.mp3"), QStringLiteral("b.mp3")});
        auto window = Open(folder);
        CReportCtrl* list = window->List();
        QWidget* viewport = list->viewport();
        // With no row selected, the first click below lands on an unselected row.
        list->ApplyStateToRows(ROW_ANY, ROW_UNSELECTED);

        // A double click on a row that was not selected opens its file, and
        // leaves no rename editor behind.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, RowPoint(list, 1));
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, RowPoint(list, 1));
        QTRY_COMPARE_WITH_TIMEOUT(
            m_pOpener->Calls(), QStringList{StandInOpener::Call(folder + QStringLiteral("/b.mp3"))}, kWaitMs);
        QCOMPARE(list->NextRowIn(ROW_SELECTED, -1), 1);
        // QTRY allows a rename editor that starts after a delay to come and go before the check.
        QTRY_VERIFY(!list->IsEditActive());
        QCOMPARE(list->GetCellText(1, COL_NAME), QStringLiteral("b.mp3"));

        // The context menu over a row, with Open as its default item; none
        // below the rows.
        QMenu* menu = window->ListMenu();
        // Ten pixels in and five above the viewport's bottom, below the two rows.
        const QPoint beside(10, viewport->height() - 5);
        QContextMenuEvent below(QContextMenuEvent::Mouse, beside, viewport->mapToGlobal(beside));
        QCoreApplication::sendEvent(viewport, &below);
        QVERIFY(!menu->isVisible());
        QContextMenuEvent over(QContextMenuEvent::Mouse, RowPoint(list, 0),
                               viewport->mapToGlobal(RowPoint(list, 0)));
        QCoreApplication::sendEvent(viewport, &over);
        // QTRY because the menu may appear only after pending events are handled.
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(menu->defaultAction());
        QCOMPARE(menu->defaultAction()->text(), QStringLiteral("Open"));
        QVERIFY(menu->defaultAction()->isEnabled());
        menu->close();
    }

    void dragOut()
    {
        const QString folder =
            MakeFolder(QStringLiteral("drag"),
                       {QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")});
        auto window = Open(folder);
        CReportCtrl* list = window->List();
        QWidget* viewport = list->viewport();

        QStringList formats;
        QList<QUrl> urls;
        Qt::DropActions actions;
        bool editOpenAtTheDrag = true;
        bool refusedByOurList = false;
        int drags = 0;
        std::function<void()> target;
        // Replaces the real drag loop with a recorder: it notes the data, the allowed actions and
        // the editor state, then runs target as a drop target would, during the drag.
        ListDragOut::SetRunner([&](const QMimeData& data, Qt::DropActions allowed) {
            ++drags;
            formats = data.formats();
            urls = data.urls();
            actions = allowed;
            editOpenAtTheDrag = list->IsEditActive();
            // The data carries the list's own MIME type, so the list's own drop target refuses it.
            refusedByOurList = !CMyDropTarget::IsAcceptableData(&data);
            if (target)
                target();
        });
        // One press, a single move by offset with the left button held, then a release.
        const auto dragFrom = [&](const QPoint& start, const QPoint& offset) {
            SendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
            SendMouse(viewport, QEvent::MouseMove, start + offset, Qt::NoButton, Qt::LeftButton);
            SendMouse(viewport, QEvent::MouseButtonRelease, start + offset, Qt::LeftButton, Qt::NoButton);
        };
        // Two pixels past the drag distance, straight down; with a distance of 10 the move is 12
        // px.
        const QPoint down(0, QApplication::startDragDistance() + 2);

        // Rows 0 and 2 selected, the press on row 0; the target moves c.mp3
        // away. Nothing starts before the drag distance is passed, and the
        // small moves before it leave the selection alone.
        SelectOnly(list, {0, 2});
        target = [&] {
            QFile::remove(Home() + QStringLiteral("/moved.mp3"));
            QFile::rename(folder + QStringLiteral("/c.mp3"), Home() + QStringLiteral("/moved.mp3"));
        };
        SendMouse(viewport, QEvent::MouseButtonPress, RowPoint(list, 0), Qt::LeftButton, Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseMove, RowPoint(list, 0) + QPoint(1, 2), Qt::NoButton,
                  Qt::LeftButton);
        QCOMPARE(drags, 0);
        QCOMPARE(list->CountRowsIn(ROW_SELECTED), 2);
        SendMouse(viewport, QEvent::MouseMove, RowPoint(list, 0) + down, Qt::NoButton, Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseButtonRelease, RowPoint(list, 0) + down, Qt::LeftButton,
                  Qt::NoButton);
        QCOMPARE(drags, 1);
        QVERIFY(formats.contains(QStringLiteral("text/uri-list")));
        QVERIFY(formats.contains(QString::fromLatin1(CMyDropTarget::kOwnDragMimeType)));
        QCOMPARE(urls, (QList<QUrl>{QUrl::fromLocalFile(folder + QStringLiteral("/a.mp3")),
                                    QUrl::fromLocalFile(folder + QStringLiteral("/c.mp3"))}));
        // Only copying is offered to the drop target.
        QCOMPARE(actions, Qt::DropActions(Qt::CopyAction));
        QVERIFY(refusedByOurList);
        // Only the row whose file went is dropped.
        QTRY_COMPARE_WITH_TIMEOUT(list->GetItemCount(), 2, kWaitMs);
        QCOMPARE(Column(list, COL_NAME), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));
        QVERIFY(ListAndTotalsAgree(*window));

        // A press on the selected, focused row opens its name for editing;
        // the drag ends that edit unsaved.
        target = {};
        SelectOnly(list, {1});
        SendMouse(viewport, QEvent::MouseButtonPress, RowPoint(list, 1), Qt::LeftButton, Qt::LeftButton);
        // The press alone opens the editor, since row 1 is both selected and focused.
        QVERIFY(list->IsEditActive());
        list->Editor()->setText(QStringLiteral("renamed.mp3"));
        SendMouse(viewport, QEvent::MouseMove, RowPoint(list, 1) + down, Qt::NoButton, Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseButtonRelease, RowPoint(list, 1) + down, Qt::LeftButton,
                  Qt::NoButton);
        QCOMPARE(drags, 2);
        // The edit was closed before the drag ran, and its typed name was not saved to the cell or
        // to the disk.
        QVERIFY(!editOpenAtTheDrag);
        QCOMPARE(urls, QList<QUrl>{QUrl::fromLocalFile(folder + QStringLiteral("/b.mp3"))});
        QCOMPARE(list->GetCellText(1, COL_NAME), QStringLiteral("b.mp3"));
        QCOMPARE(Entries(folder), (QStringList{QStringLiteral("a.mp3"), QStringLiteral("b.mp3")}));

        // A press on a row that is not selected drags that row alone; a
        // press beside the rows drags nothing.
        SelectOnly(list, {1});
        dragFrom(RowPoint(list, 0), down);
        QCOMPARE(drags, 3);
        QCOMPARE(urls, QList<QUrl>{QUrl::fromLocalFile(folder + QStringLiteral("/a.mp3"))});
        // 40 px above the viewport's bottom, below the two rows, moving upward; no drag is
        // started.
        dragFrom(QPoint(10, viewport->height() - 40), -down);
        QCOMPARE(drags, 3);
    }
};

int main(int argc, char** argv)
{
    // The environment is set up before QApplication exists and cleaned up only after it and the
    // test object leave the inner scope.
    TestEnv::Isolate();
    int status = 0;
    {
        QApplication app(argc, argv);
        TestListFileCommands test;
        status = QTest::qExec(&test, argc, argv);
    }
    TestEnv::Cleanup();
    return status;
}

#include "tst_listfilecommands.moc"
