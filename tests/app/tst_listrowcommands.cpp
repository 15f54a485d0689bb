// Tests of the main window's list commands that select, move and remove
// rows: Select All / None / Reverse / Next, the four moves, Remove Selected,
// All, Duplicates (exact paths) and Dead (real files, adjacent rows, the
// totals), and the rename editor keeping Del and Ctrl+A for its text.
#include "AudioFileInfo.h"
#include "CKovaApp.h"
#include "CKovaDlg.h"
#include "CReportCtrl.h"
#include "KovaCommands.h"
#include "ListColumns.h"
#include "MainStatusBar.h"
#include "Settings.h"
#include "StatusSummary.h"
#include "TestGuiMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <memory>

namespace {

QString Home()
{
    return QDir::homePath();
}

// Wanted data for one row; the defaults of 1 MB and 10 s are what the expected totals assume, so
// six letter rows sum to 6.0 MB and 60.0 s.
struct Row
{
    QString path;
    double sizeMB = 1.0;
    double seconds = 10.0;
    bool undecodable = false;
};

// Appends a row as the loader does (Path and Name cells, a record the row
// owns) and counts it in the window's totals.
void AddRow(CKovaDlg& window, const Row& wanted)
{
    // lastIndexOf gives -1 when there is no slash, so Path becomes empty and Name gets the whole
    // string; for "/m/a" it is 2, giving Path "/m/" and Name "a".
    const qsizetype slash = wanted.path.lastIndexOf(QLatin1Char('/'));
    ReportFilledRow row;
    // One empty cell per column, so COL_PATH and COL_NAME index inside the list.
    row.cells = QStringList(COL_COUNT);
    row.cells[COL_PATH] = wanted.path.left(slash + 1);
    row.cells[COL_NAME] = wanted.path.mid(slash + 1);
    row.record = std::make_unique<CAudioFileInfo>();
    row.record->m_dSizeMB = wanted.sizeMB;
    row.record->m_dDuration = wanted.seconds;
    row.record->m_bUndecodableName = wanted.undecodable;
    // The totals grow only when the list invokes this callback for an appended record; it captures
    // the window by reference, so the window must still exist whenever the list calls it.
    row.onAppended = [&window](int, const CAudioFileInfo* record) {
        window.Totals().Add(record->m_dSizeMB, record->m_dDuration);
    };
    window.List()->AppendFilledRow(std::move(row));
    // Called after every append so each row is shown before the next row or the next test step.
    window.List()->ShowPendingRows();
}

void AddRows(CKovaDlg& window, const QStringList& paths)
{
    for (const QString& path : paths)
        AddRow(window, {path});
    // The status bar summary is refreshed once after all rows; tests that call AddRow directly
    // call RefreshListSummary themselves.
    window.RefreshListSummary();
}

// Rows named "a", "b", ... in a folder "/m/".
void AddLetters(CKovaDlg& window, int count)
{
    QStringList paths;
    // For count 3 this gives "/m/a", "/m/b", "/m/c"; Names then reads "abc", the form the move
    // tests compare against.
    for (int r = 0; r < count; ++r)
        paths << QStringLiteral("/m/") + QChar(u'a' + r);
    AddRows(window, paths);
}

QStringList Paths(const CKovaDlg& window)
{
    QStringList paths;
    for (int r = 0; r < window.List()->GetItemCount(); ++r)
        paths << window.RowPath(r);
    return paths;
}

QString Names(const CKovaDlg& window)
{
    QString names;
    // Names are joined with no separator; this is unambiguous for single letters, and three ".mp3"
    // rows read "a.mp3b.mp3c.mp3".
    for (int r = 0; r < window.List()->GetItemCount(); ++r)
        names += window.List()->GetCellText(r, COL_NAME);
    return names;
}

QList<int> RowsIn(const CReportCtrl* list, uint32_t mask)
{
    QList<int> rows;
    // Each found row is passed back as the start of the next search; -1 starts before the first
    // row and a negative result ends the loop.
    for (int r = list->NextRowIn(mask, -1); r >= 0; r = list->NextRowIn(mask, r))
        rows << r;
    return rows;
}

void Select(CReportCtrl* list, const QList<int>& rows)
{
    // Adds ROW_SELECTED to each listed row; an empty list selects nothing.
    for (int r : rows)
        list->ApplyRowState(r, ROW_SELECTED);
}

void Run(const CKovaDlg& window, int id)
{
    // A missing action fails the test and QVERIFY returns from Run, so trigger is never reached
    // with a null action.
    QAction* action = window.Commands()->Action(id);
    QVERIFY(action);
    action->trigger();
}

// The status bar shows the totals, and they count exactly the rows' records.
void CheckTotals(CKovaDlg& window, int files, double sizeMB, double seconds)
{
    const ListTotals& totals = window.Totals();
    QCOMPARE(totals.nFileCount, files);
    QCOMPARE(window.List()->GetItemCount(), files);
    // Sums of doubles such as 1.5 * 9 may differ in the last bits, so the totals are compared
    // within 1e-9 rather than exactly.
    QVERIFY(qAbs(totals.dTotalMB - sizeMB) < 1e-9);
    QVERIFY(qAbs(totals.dTotalSeconds - seconds) < 1e-9);
    // Pane 0 must show exactly the text built from the same totals.
    QCOMPARE(window.StatusBar()->PaneText(0), ListSummaryText(totals));
}

bool MakeFile(const QString& path)
{
    QFile file(path);
    // True only if the file opened and exactly the one byte "x" was written.
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

} // namespace

class TestListRowCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<CKovaDlg> Open()
    {
        auto window = std::make_unique<CKovaDlg>();
        window->show();
        // Events are processed twice, so work posted while the first batch runs is also handled
        // before the test adds rows.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return window;
    }

private slots:
    void initTestCase()
    {
        CKovaApp::StartServices();
        // The exit function is replaced by a lambda that does nothing, so a call to it does not
        // end the test run.
        CKovaDlg::SetExitFunction([](int) {});
        // Nothing is loaded at the start: the rows are the tests' own.
        g_Settings.LastDir.clear();
    }

    void selectAllNoneReverse()
    {
        auto window = Open();
        CReportCtrl* list = window->List();
        for (int r = 0; r < 4; ++r)
            AddRow(*window, {QStringLiteral("/m/%1.mp3").arg(r), 1.0 + r, 60.0});
        window->RefreshListSummary();
        Select(list, {1});

        Run(*window, ID_LIST_REVERSESELECT);
        QCOMPARE(RowsIn(list, ROW_SELECTED), (QList<int>{0, 2, 3}));
        QCOMPARE(window->StatusBar()->PaneText(1), SelectionSummaryText(3, 1.0 + 3.0 + 4.0, 180.0));
        Run(*window, ID_LIST_SELECTALL);
        QCOMPARE(RowsIn(list, ROW_SELECTED), (QList<int>{0, 1, 2, 3}));
        QCOMPARE(window->StatusBar()->PaneText(1), SelectionSummaryText(4, 10.0, 240.0));
        Run(*window, ID_LIST_SELECTNONE);
        QVERIFY(RowsIn(list, ROW_SELECTED).isEmpty());
        QCOMPARE(window->StatusBar()->PaneText(1), QStringLiteral("No file selected"));
    }

    void selectNext_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("target");

        // With one row selected, the next row is chosen and the last row wraps to 0; with none or
        // two selected the target is row 0; -1 marks the empty list, where only the row count is
        // checked.
        QTest::newRow("none selected") << 5 << QList<int>{} << 0;
        QTest::newRow("one in the middle") << 5 << QList<int>{2} << 3;
        QTest::newRow("the last of five") << 5 << QList<int>{4} << 0;
        QTest::newRow("two selected") << 5 << QList<int>{1, 3} << 0;
        QTest::newRow("the only row") << 1 << QList<int>{0} << 0;
        QTest::newRow("empty list") << 0 << QList<int>{} << -1;
    }

    void selectNext()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, selected);
        QFETCH(int, target);

        auto window = Open();
        CReportCtrl* list = window->List();
        AddLetters(*window, rows);
        Select(list, selected);
        // Focus goes to the last selected row, so with {1, 3} it rests on row 3 and the expected
        // target is still 0.
        if (!selected.isEmpty())
            list->ApplyRowState(selected.last(), ROW_FOCUSED);

        Run(*window, ID_LIST_SELECTNEXT);
        if (target < 0) {
            QCOMPARE(list->GetItemCount(), 0);
            return;
        }
        QCOMPARE(RowsIn(list, ROW_SELECTED), QList<int>{target});
        QCOMPARE(RowsIn(list, ROW_FOCUSED), QList<int>{target});
        // One selected row of the defaults: 1 file, 1.0 MB, 10 s.
        QCOMPARE(window->StatusBar()->PaneText(1), SelectionSummaryText(1, 1.0, 10.0));
    }

    void moves_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QList<int>>("selectedAfter");

        // Only the first selected row moves, and keeps its selection.
        QTest::newRow("up with rows 2 and 5 selected")
            << int(ID_LIST_MOVEUP) << QList<int>{2, 5} << "acbdef" << QList<int>{1, 5};
        QTest::newRow("up on the first row")
            << int(ID_LIST_MOVEUP) << QList<int>{0} << "abcdef" << QList<int>{0};
        // Row b moves below c, giving "acbdef"; selection goes from {1, 3} to {2, 3}.
        QTest::newRow("down") << int(ID_LIST_MOVEDOWN) << QList<int>{1, 3} << "acbdef" << QList<int>{2, 3};
        QTest::newRow("down on the last row")
            << int(ID_LIST_MOVEDOWN) << QList<int>{5} << "abcdef" << QList<int>{5};
        // Row e goes to index 0 and the rest shift down: "eabcdf".
        QTest::newRow("to the top") << int(ID_LIST_MOVETOP) << QList<int>{4} << "eabcdf" << QList<int>{0};
        QTest::newRow("to the bottom")
            << int(ID_LIST_MOVEBOTTOM) << QList<int>{1} << "acdefb" << QList<int>{5};
        QTest::newRow("nothing selected")
            << int(ID_LIST_MOVEBOTTOM) << QList<int>{} << "abcdef" << QList<int>{};
    }

    void moves()
    {
        QFETCH(int, command);
        QFETCH(QList<int>, selected);
        QFETCH(QString, order);
        QFETCH(QList<int>, selectedAfter);

        auto window = Open();
        CReportCtrl* list = window->List();
        AddLetters(*window, 6);
        Select(list, selected);
        // Sort keys are copied before the move; the move must keep their count and first column,
        // and front() requires at least one key.
        const auto sortKeys = list->m_aSortKeys;

        Run(*window, command);
        QCOMPARE(Names(*window), order);
        QCOMPARE(RowsIn(list, ROW_SELECTED), selectedAfter);
        QCOMPARE(list->m_aSortKeys.size(), sortKeys.size());
        QCOMPARE(list->m_aSortKeys.front().nColumn, sortKeys.front().nColumn);
        // The moves never change the totals: six rows of 1 MB and 10 s.
        CheckTotals(*window, 6, 6.0, 60.0);
    }

    void repeatedMovesKeepMovingTheRow()
    {
        auto window = Open();
        AddLetters(*window, 4);
        Select(window->List(), {3});
        // Row d goes from 3 to 2, 1 and 0; the last two moves at the top change nothing, giving
        // "dabc".
        for (int i = 0; i < 5; ++i)
            Run(*window, ID_LIST_MOVEUP);
        QCOMPARE(Names(*window), QStringLiteral("dabc"));
        Run(*window, ID_LIST_MOVEBOTTOM);
        // After MOVEBOTTOM, d is already last, so MOVEDOWN leaves "abcd".
        Run(*window, ID_LIST_MOVEDOWN);
        QCOMPARE(Names(*window), QStringLiteral("abcd"));
    }

    void removeSelectedAndAll()
    {
        auto window = Open();
        CReportCtrl* list = window->List();
        for (int r = 0; r < 5; ++r)
            AddRow(*window, {QStringLiteral("/m/%1").arg(r), 1.5 * (r + 1), 10.0 * (r + 1)});
        window->RefreshListSummary();
        Select(list, {1, 3});
        list->ApplyRowState(3, ROW_FOCUSED);

        Run(*window, ID_LIST_REMOVESELECTED);
        QCOMPARE(Paths(*window), (QStringList{"/m/0", "/m/2", "/m/4"}));
        CheckTotals(*window, 3, 1.5 * 9, 90.0);
        QCOMPARE(window->StatusBar()->PaneText(1), QStringLiteral("No file selected"));

        Run(*window, ID_LIST_REMOVESELECTED); // nothing selected: nothing goes
        QCOMPARE(list->GetItemCount(), 3);

        Run(*window, ID_LIST_REMOVEALL);
        CheckTotals(*window, 0, 0.0, 0.0);
        // An empty list reads "No file" in pane 0.
        QCOMPARE(window->StatusBar()->PaneText(0), QStringLiteral("No file"));
    }

    void removeDuplicates_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("kept");

        // Paths are compared exactly and case-sensitively; the first copy of each stays and the
        // order is kept.
        QTest::newRow("later copies go, case counts")
            << QStringList{"/a/X.mp3", "/b/x.mp3", "/a/X.mp3"} << QStringList{"/a/X.mp3", "/b/x.mp3"};
        QTest::newRow("names differing in case are two files")
            << QStringList{"/a/x.mp3", "/a/X.mp3"} << QStringList{"/a/x.mp3", "/a/X.mp3"};
        QTest::newRow("several copies, first ones kept in order")
            << QStringList{"/a/1", "/a/2", "/a/1", "/a/3", "/a/2", "/a/2"}
            << QStringList{"/a/1", "/a/2", "/a/3"};
        QTest::newRow("same name in two folders") << QStringList{"/a/b/x.mp3", "/a/x.mp3", "/b/x.mp3"}
                                                  << QStringList{"/a/b/x.mp3", "/a/x.mp3", "/b/x.mp3"};
        QTest::newRow("one row") << QStringList{"/a/1"} << QStringList{"/a/1"};
    }

    void removeDuplicates()
    {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, kept);

        auto window = Open();
        AddRows(*window, paths);
        Run(*window, ID_LIST_REMOVEDUPLICATES);
        QCOMPARE(Paths(*window), kept);
        // Every row has the default 1 MB and 10 s, so both totals scale with the number kept.
        CheckTotals(*window, int(kept.size()), double(kept.size()), 10.0 * double(kept.size()));
    }

    void duplicatesNeverMatchUndecodableNames()
    {
        // Two different names that are not valid UTF-8 may show the same text.
        auto window = Open();
        const QString shown = QStringLiteral("/m/a\uFFFD.mp3");
        AddRow(*window, {shown, 1.0, 10.0, true});
        AddRow(*window, {shown, 1.0, 10.0, true});
        window->RefreshListSummary();
        Run(*window, ID_LIST_REMOVEDUPLICATES);
        // Rows marked undecodable are never matched, even with identical shown text, so both
        // remain.
        QCOMPARE(window->List()->GetItemCount(), 2);
    }

    void removeDeadOnAdjacentRows()
    {
        const QString folder = Home() + QStringLiteral("/dead");
        QVERIFY(QDir().mkpath(folder));
        QStringList files;
        for (int i = 0; i < 5; ++i) {
            files << folder + QStringLiteral("/%1.mp3").arg(i);
            QVERIFY(MakeFile(files.last()));
        }
        // A link whose target is gone names no file; the undecodable row's
        // shown path names nothing either, but it is never checked.
        const QString link = folder + QStringLiteral("/link.mp3");
        // The symlink points at "/gone", which is never created, so it dangles.
        QVERIFY(QFile::link(folder + QStringLiteral("/gone"), link));
        const QString undecodable = folder + QStringLiteral("/\uFFFD.mp3");

        auto window = Open();
        for (int i = 0; i < 5; ++i)
            AddRow(*window, {files[i], 1.0 + i, 100.0 * (i + 1)});
        AddRow(*window, {link, 0.5, 5.0});
        AddRow(*window, {undecodable, 0.25, 2.0, true});
        window->RefreshListSummary();
        Select(window->List(), {0, 4});
        // Rows 1 and 2 are deleted only after the list is filled, so two adjacent rows go dead.
        QVERIFY(QFile::remove(files[1]));
        QVERIFY(QFile::remove(files[2]));

        Run(*window, ID_LIST_REMOVEDEAD);
        QCOMPARE(Paths(*window), (QStringList{files[0], files[3], files[4], undecodable}));
        // Left are rows 0, 3 and 4 (1 + 4 + 5 MB, 100 + 400 + 500 s) and the undecodable row (0.25
        // MB, 2 s).
        CheckTotals(*window, 4, 1.0 + 4.0 + 5.0 + 0.25, 100.0 + 400.0 + 500.0 + 2.0);
        // Selected row 4 moves up by the two removed rows to index 2.
        QCOMPARE(RowsIn(window->List(), ROW_SELECTED), (QList<int>{0, 2}));

        Run(*window, ID_LIST_REMOVEDEAD); // nothing more is dead
        QCOMPARE(window->List()->GetItemCount(), 4);
        // Removing the folder lets a later run create the same files and link again.
        QDir(folder).removeRecursively();
    }

    // Del and Ctrl+A edit the rename editor's text; on the list itself they
    // remove and select rows (the keys do reach the window's commands).
    void editorKeepsItsKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("editedText");
        QTest::addColumn<QString>("namesAfterListKey");
        QTest::addColumn<int>("selectedAfterListKey");

        // The editor starts with "b" selected (the name up to its extension).
        QTest::newRow("Del") << int(Qt::Key_Delete) << int(Qt::NoModifier) << ".mp3"
                             << "a.mp3c.mp3" << 0;
        // Ctrl+A selects the editor's whole text without changing it; on the list it selects all
        // three rows.
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << "b.mp3"
                                << "a.mp3b.mp3c.mp3" << 3;
    }

    void editorKeepsItsKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, editedText);
        QFETCH(QString, namesAfterListKey);
        QFETCH(int, selectedAfterListKey);

        auto window = Open();
        QApplication::setActiveWindow(window.get());
        // The window must be active before key clicks are sent to its focused widget.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        CReportCtrl* list = window->List();
        AddRows(*window, {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
        // Row 1 is selected and focused, so the list-level Del acts on "b.mp3".
        list->ApplyRowState(1, ROW_SELECTED | ROW_FOCUSED);

        QVERIFY(list->OpenEditor(1, COL_NAME));
        QLineEdit* editor = list->Editor();
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(list->IsEditActive());
        // Ctrl+A changes only the selection, so its effect is read from selectedText rather than
        // text.
        if (key == Qt::Key_A)
            QCOMPARE(editor->selectedText(), QStringLiteral("b.mp3"));
        else
            QCOMPARE(editor->text(), editedText);
        // While editing, the key must not reach the list: names and selection stay as they were.
        QCOMPARE(Names(*window), QStringLiteral("a.mp3b.mp3c.mp3"));
        QCOMPARE(RowsIn(list, ROW_SELECTED), QList<int>{1});
        // Escape closes the editor without renaming, so the list key below starts from the
        // original names.
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(!list->IsEditActive());

        list->setFocus();
        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(Names(*window), namesAfterListKey);
        QCOMPARE(list->CountRowsIn(ROW_SELECTED), selectedAfterListKey);
    }
};

TARNWICK_TEST_GUI_MAIN(TestListRowCommands)
#include "tst_listrowcommands.moc"
