// Tests of the file list's rows: inserting, the whole-row append, removing
// (by state and by index), finding a row by its record, moving, row states, number texts, cell colours, and
// redrawing after bulk changes.
#include "ReportCtrlFixture.h"
#include "TestGuiMain.h"

#include <QLineEdit>
#include <QtTest>
#include <clocale>

namespace {

// The kind of bulk change that bulkChangesLeaveRedrawingOn performs. Its data table passes the
// value as an int, and the test switches on it.
enum BulkChange
{
    Sort,
    Recolour,
    RemoveAll,
    HideColumn
};

} // namespace

// A Qt Test class whose private slots are the tests. Qt Test calls each slot ending in _data first
// to build the rows that the slot of the same name reads with QFETCH.
class TestReportCtrlRows : public QObject
{
    Q_OBJECT

private slots:
    void insertRowUsesItsMask();
    void appendFilledRowPlacesEverything();
    void removeRowSelectsFollowing();
    void removeRowsByMask_data();
    void removeRowsByMask();
    void removeRowsAt_data();
    void removeRowsAt();
    void findRowOwnerData();
    void relocate_data();
    void relocate();
    void rowStates();
    void applyStateToRows_data();
    void applyStateToRows();
    void setCellNumber_data();
    void setCellNumber();
    void setCellNumberIgnoresLocale();
    void paintCellRanges_data();
    void paintCellRanges();
    void repaintRowColors_data();
    void repaintRowColors();
    void outOfRangeDoesNothing();
    void bulkChangesLeaveRedrawingOn_data();
    void bulkChangesLeaveRedrawingOn();
};

// Checks that InsertRow uses only the fields its mask names and applies only the state bits inside
// its state mask. It returns the new row's index, and it returns -1 without adding a row for an
// index below zero or past the end.
void TestReportCtrlRows::insertRowUsesItsMask()
{
    ListFixture f;
    CAudioFileInfo info;
    // The main window's append: text + state, empty text, at the end.
    QCOMPARE(f.list->InsertRow(ITEM_TEXT | ITEM_STATE, 0, QString(), 0, 0), 0);
    // The first insert had no ITEM_PARAM, so the row has no record until SetRowOwnerData gives it
    // one. Its cells start in the window's own text and background colours.
    QCOMPARE(f.list->GetRowOwnerData(0), nullptr);
    f.list->SetRowOwnerData(0, &info);
    QCOMPARE(f.list->GetRowOwnerData(0), &info);
    QCOMPARE(f.list->GetCellTextColor(0, COL_ARTIST), kWindowTextColor);
    QCOMPARE(f.list->GetCellBackColor(0, COL_ARTIST), kWindowColor);

    // Inserting at index 0 again pushes the earlier empty row down to 1. Both selected and focused
    // are inside the state mask here, and the queried state also carries ROW_UNCHECKED, since no
    // row is checked.
    QCOMPARE(f.list->InsertRow(ITEM_TEXT | ITEM_PARAM | ITEM_IMAGE | ITEM_STATE, 0, "first",
                               ROW_SELECTED | ROW_FOCUSED, ROW_SELECTED | ROW_FOCUSED, 3, &info),
             0);
    QCOMPARE(f.list->GetCellText(0, 0), QString("first"));
    QCOMPARE(f.list->GetCellImage(0, 0), 3);
    QCOMPARE(f.list->GetRowOwnerData(0), &info);
    QCOMPARE(f.list->QueryRowState(0), uint32_t(ROW_SELECTED | ROW_FOCUSED | ROW_UNCHECKED));

    // Fields outside the mask are not used; state outside the state mask neither.
    QCOMPARE(f.list->InsertRow(ITEM_STATE, 2, "ignored", ROW_SELECTED, 0, 5, &info), 2);
    // Row 2 was inserted with ITEM_STATE alone and a state mask of 0. Its text, image, record and
    // selection are therefore all dropped: the text is empty, the image reads -1 and the record is
    // null.
    QCOMPARE(f.list->GetCellText(2, 0), QString());
    QCOMPARE(f.list->GetCellImage(2, 0), -1);
    QCOMPARE(f.list->GetRowOwnerData(2), nullptr);
    QCOMPARE(f.list->QueryRowState(2) & ROW_SELECTED, 0u);

    // With three rows, index 3 would append, but 4 lies past the end and -1 lies before the start.
    // Both return -1, and the count stays at 3.
    QCOMPARE(f.list->InsertRow(ITEM_TEXT, 4, "beyond"), -1);
    QCOMPARE(f.list->InsertRow(ITEM_TEXT, -1, "before"), -1);
    QCOMPARE(f.list->GetItemCount(), 3);
}

// AppendFilledRow takes a whole ReportFilledRow by move. It places the cells, record, text colours
// and image, calls onAppended with the new index and the record, and returns that index.
void TestReportCtrlRows::appendFilledRowPlacesEverything()
{
    ListFixture f;
    f.Add({"x.mp3"});
    QStringList cells;
    // This builds two more texts than there are columns. Only the first COL_COUNT are expected in
    // the row, as the loop below checks.
    for (int c = 0; c < COL_COUNT + 2; ++c)
        cells << QString("c%1").arg(c);
    ReportFilledRow row;
    row.cells = cells;
    row.record = std::make_unique<CAudioFileInfo>(Record(4, 0, 2.5));
    // Column 99 does not exist; only the colour for COL_TYPE is expected to land.
    row.textColors = {{COL_TYPE, RGB(255, 0, 0)}, {99, RGB(1, 1, 1)}};
    row.image = 7;
    // The raw pointer is taken before the move, so that the row's record can be compared after
    // ownership has passed to the list.
    const CAudioFileInfo* handed = row.record.get();
    int seenRow = -1;
    const CAudioFileInfo* seenRecord = nullptr;
    row.onAppended = [&](int index, const CAudioFileInfo* record) {
        seenRow = index;
        seenRecord = record;
    };

    // One row was added before, so the appended row gets index 1, and the callback sees the same
    // index and the same record.
    QCOMPARE(f.list->AppendFilledRow(std::move(row)), 1);
    QCOMPARE(seenRow, 1);
    QCOMPARE(seenRecord, handed);
    QCOMPARE(f.list->GetRowOwnerData(1), handed);
    for (int c = 0; c < COL_COUNT; ++c)
        QCOMPARE(f.list->GetCellText(1, c), QString("c%1").arg(c));
    QCOMPARE(f.list->GetCellTextColor(1, COL_TYPE), RGB(255, 0, 0));
    QCOMPARE(f.list->GetCellTextColor(1, COL_NAME), kWindowTextColor);
    // The image goes only to the Name cell; the Path cell reports -1, meaning no image.
    QCOMPARE(f.list->GetCellImage(1, COL_NAME), 7);
    QCOMPARE(f.list->GetCellImage(1, COL_PATH), -1);
    // Counted at once, shown by the view within the batch period.
    QCOMPARE(f.list->GetItemCount(), 2);
    // This pushes the pending batch into the model at once, so that rowCount can be checked
    // without waiting for the batch period.
    f.list->ShowPendingRows();
    QCOMPARE(f.list->model()->rowCount(), 2);
}

// With its second argument true, RemoveRow selects the row that moves into the removed place.
// Removing the last row still succeeds with nothing to select, and an index past the end returns
// false.
void TestReportCtrlRows::removeRowSelectsFollowing()
{
    ListFixture f;
    f.AddNames({"a", "b", "c"});
    QVERIFY(f.list->RemoveRow(1, true));
    QCOMPARE(f.Column(0), (QStringList{"a", "c"}));
    // After "b" is removed, "c" sits at index 1 and is the selected row.
    QCOMPARE(f.list->NextRowIn(ROW_SELECTED, -1), 1);
    QVERIFY(f.list->RemoveRow(1, true)); // no row follows
    QCOMPARE(f.Column(0), QStringList{"a"});
    QVERIFY(!f.list->RemoveRow(5));
}

// Each row gives the list size, the indexes to select, the index to focus (-1 for none), the
// removal mask and how many rows RemoveRows must report.
void TestReportCtrlRows::removeRowsByMask_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("focused");
    QTest::addColumn<uint32_t>("mask");
    QTest::addColumn<int>("removed");

    // ROW_ANY matches every row whatever its state, so all six go.
    QTest::newRow("any") << 6 << QList<int>{1} << 2 << uint32_t(ROW_ANY) << 6;
    QTest::newRow("selected") << 6 << QList<int>{1, 2, 5} << 0 << uint32_t(ROW_SELECTED) << 3;
    QTest::newRow("unselected") << 6 << QList<int>{1, 2, 5} << 0 << uint32_t(ROW_UNSELECTED) << 3;
    // A combined mask matches only rows carrying both flags: row 2 is selected and focused, while
    // row 1 is only selected.
    QTest::newRow("selected and focused")
        << 6 << QList<int>{1, 2} << 2 << uint32_t(ROW_SELECTED | ROW_FOCUSED) << 1;
    // No row is ever checked, so ROW_UNCHECKED matches all four rows and ROW_CHECKED matches none.
    QTest::newRow("unchecked is every row") << 4 << QList<int>{} << -1 << uint32_t(ROW_UNCHECKED) << 4;
    QTest::newRow("checked is none") << 4 << QList<int>{0} << 0 << uint32_t(ROW_CHECKED) << 0;
    // The even rows 0 to 98 are selected, which is 50 of the 101 rows. The other 51 rows (the odd
    // rows 1 to 99, plus 100) are unselected. The focus is on 51, an unselected row, so the second
    // case removes it.
    QList<int> alternate;
    for (int r = 0; r < 100; r += 2)
        alternate << r;
    QTest::newRow("selected in fifty places") << 101 << alternate << 51 << uint32_t(ROW_SELECTED) << 50;
    QTest::newRow("unselected in fifty places, focus removed")
        << 101 << alternate << 51 << uint32_t(ROW_UNSELECTED) << 51;
}

// The expected survivors, selection and focus are worked out from each row's queried state with
// RowMatches before RemoveRows runs. Names are compared rather than indexes, because the indexes
// shift.
void TestReportCtrlRows::removeRowsByMask()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, selected);
    QFETCH(int, focused);
    QFETCH(uint32_t, mask);
    QFETCH(int, removed);

    ListFixture f;
    for (int r = 0; r < rows; ++r)
        f.Add({QString::number(r)});
    for (int r : selected)
        f.list->ApplyRowState(r, ROW_SELECTED);
    if (focused >= 0)
        f.list->ApplyRowState(focused, ROW_FOCUSED);

    QStringList keptNames, keptSelected;
    QString expectedFocus;
    bool focusedRemoved = false;
    // The focus is expected on the focused row if it is kept; otherwise it goes to the first kept
    // row after it. For example, in "unselected in fifty places" row 51 goes, and row 52 is
    // selected and therefore kept, so the expected focus is "52". If nothing after it is kept,
    // expectedFocus stays empty and the focus is not checked.
    for (int r = 0; r < rows; ++r) {
        const uint32_t state = f.list->QueryRowState(r);
        if (RowMatches(state, mask)) {
            focusedRemoved = focusedRemoved || r == focused;
            continue;
        }
        keptNames << QString::number(r);
        if (state & ROW_SELECTED)
            keptSelected << QString::number(r);
        if (r == focused || (focusedRemoved && expectedFocus.isEmpty() && r > focused))
            expectedFocus = QString::number(r);
    }

    QCOMPARE(f.list->RemoveRows(mask), removed);
    QCOMPARE(f.Column(0), keptNames);
    QStringList nowSelected;
    // NextRowIn from -1 gives the first matching row and then each following one, until it returns
    // -1.
    for (int r = f.list->NextRowIn(ROW_SELECTED, -1); r >= 0; r = f.list->NextRowIn(ROW_SELECTED, r))
        nowSelected << f.list->GetCellText(r, 0);
    QCOMPARE(nowSelected, keptSelected);
    if (!expectedFocus.isEmpty()) {
        const int focus = f.list->NextRowIn(ROW_FOCUSED, -1);
        QVERIFY(focus >= 0);
        QCOMPARE(f.list->GetCellText(focus, 0), expectedFocus);
    }
}

// Rows are named by letters so that the expected order, selection and focus read as strings. The
// removal count is derived in the test as rows minus the kept length.
void TestReportCtrlRows::removeRowsAt_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("remove");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("focused");
    QTest::addColumn<QString>("kept");         // names of the kept rows, in order
    QTest::addColumn<QString>("keptSelected"); // names of the kept selected rows
    QTest::addColumn<QString>("focus");        // name of the focused row afterwards, empty: none

    QTest::newRow("one in the middle") << 5 << QList<int>{2} << QList<int>{1, 3} << 3 << "abde"
                                       << "bd"
                                       << "d";
    // Only 0, 2 and 4 are valid distinct indexes: the second 4 repeats, and -1 and 6 lie out of
    // range. Removing a, c and e leaves "bdf", of which b and f were selected.
    QTest::newRow("any order, repeats and bad indexes")
        << 6 << QList<int>{4, 0, 4, -1, 6, 2} << QList<int>{0, 1, 5} << 1 << "bdf"
        << "bf"
        << "b";
    // The focused row b goes together with c, so d, the first surviving row after it, takes the
    // focus.
    QTest::newRow("focused row removed: the next takes the focus")
        << 5 << QList<int>{1, 2} << QList<int>{} << 1 << "ade"
        << ""
        << "d";
    // No row follows the removed last row d, so the focus goes to c, the new last row. The
    // selection left with d.
    QTest::newRow("focused last row removed: the new last row")
        << 4 << QList<int>{3} << QList<int>{3} << 3 << "abc"
        << ""
        << "c";
    // Nothing is left, so the focus reads as an empty name.
    QTest::newRow("every row") << 3 << QList<int>{2, 1, 0} << QList<int>{0} << 0 << ""
                               << ""
                               << "";
    QTest::newRow("nothing to remove") << 3 << QList<int>{7} << QList<int>{1} << 1 << "abc"
                                       << "b"
                                       << "b";
    // Twenty separate rows: more removal runs than the list takes out one by
    // one, so the model is reset and the selection put back.
    QList<int> everyOther;
    QString kept, keptSelected;
    // Forty rows: the even ones form twenty single-row removal runs. The odd ones are kept, and
    // those with r % 4 == 1 (1, 5, 9 … 37) are the selected ones among them.
    for (int r = 0; r < 40; ++r) {
        const QString name = QString(QChar(u'A' + r));
        if (r % 2 == 0) {
            everyOther << r;
        } else {
            kept += name;
            if (r % 4 == 1)
                keptSelected += name;
        }
    }
    QList<int> selectedAll;
    for (int r = 0; r < 40; ++r)
        selectedAll << r;
    QList<int> selectedPart;
    for (int r = 1; r < 40; r += 4)
        selectedPart << r;
    // Rows 0 and 2 are selected too, but they are removed, so they must not show up among the kept
    // selected rows. The focus on row 20 is also removed and passes to row 21.
    selectedPart << 0 << 2;
    QTest::newRow("twenty runs") << 40 << everyOther << selectedPart << 20 << kept << keptSelected
                                 << QString(QChar(u'A' + 21));
}

void TestReportCtrlRows::removeRowsAt()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, remove);
    QFETCH(QList<int>, selected);
    QFETCH(int, focused);
    QFETCH(QString, kept);
    QFETCH(QString, keptSelected);
    QFETCH(QString, focus);

    ListFixture f;
    // Lists longer than 26 rows take their names from 'A', as the "twenty runs" data does, so that
    // the names match its expected strings.
    for (int r = 0; r < rows; ++r)
        f.Add({QString(QChar((rows > 26 ? u'A' : u'a') + r))});
    // An open edit is cancelled, not committed (a commit renames a file).
    // Opening it selects its row: the states are set afterwards.
    f.list->AllowEditing(true);
    f.list->MarkColumnEditable(0);
    QVERIFY(f.list->OpenEditor(0, 0));
    f.list->Editor()->setText(QStringLiteral("renamed"));
    // Opening the editor selected row 0, so every row is deselected first, and then the case's
    // selection and focus are applied.
    f.list->ApplyStateToRows(ROW_ANY, ROW_UNSELECTED);
    for (int r : selected)
        f.list->ApplyRowState(r, ROW_SELECTED);
    f.list->ApplyRowState(focused, ROW_FOCUSED);
    // The editor is still open before the removal, so the checks below show that RemoveRowsAt
    // closes it.
    QVERIFY(f.list->IsEditActive());

    const std::vector<int> indexes(remove.begin(), remove.end());
    QCOMPARE(f.list->RemoveRowsAt(indexes), rows - static_cast<int>(kept.size()));
    QVERIFY(!f.list->IsEditActive());
    // The text typed into the editor was not committed, since the owner saw no edit.
    QVERIFY(f.owner.edited.empty());
    QCOMPARE(f.Column(0).join(QString()), kept);
    QString nowSelected;
    for (int r = f.list->NextRowIn(ROW_SELECTED, -1); r >= 0; r = f.list->NextRowIn(ROW_SELECTED, r))
        nowSelected += f.list->GetCellText(r, 0);
    QCOMPARE(nowSelected, keptSelected);
    const int now = f.list->NextRowIn(ROW_FOCUSED, -1);
    QCOMPARE(now >= 0 ? f.list->GetCellText(now, 0) : QString(), focus);
    // The model must end with exactly the kept rows, including in the "twenty runs" case, where
    // the model is reset.
    QCOMPARE(f.list->model()->rowCount(), static_cast<int>(kept.size()));
    // The removal must leave redrawing switched on.
    QVERIFY(f.list->updatesEnabled());
}

// FindRowOwnerData finds a row by its record pointer. It follows the row when the row moves, and
// it returns -1 for null or for a record that no row holds.
void TestReportCtrlRows::findRowOwnerData()
{
    ListFixture f;
    f.AddNames({"a", "b", "c"});
    const CAudioFileInfo* c = f.list->GetRowOwnerData(2);
    QCOMPARE(f.list->FindRowOwnerData(c), 2);
    // RowToTop moves row 2 to index 0, so the same record is now found there.
    f.list->RowToTop(2);
    QCOMPARE(f.list->FindRowOwnerData(c), 0);
    QCOMPARE(f.list->FindRowOwnerData(nullptr), -1);
    const CAudioFileInfo elsewhere;
    QCOMPARE(f.list->FindRowOwnerData(&elsewhere), -1);
}

// Each case gives the row to move, the target index, the index RelocateRow must return, and the
// resulting order of names.
void TestReportCtrlRows::relocate_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("order");

    // Moving b to index 2 gives "acbde", and the call returns the target.
    QTest::newRow("down one") << 1 << 2 << 2 << "acbde";
    QTest::newRow("up one") << 3 << 2 << 2 << "abdce";
    // A target below zero puts the row at the top.
    QTest::newRow("to the top") << 3 << -1 << 0 << "dabce";
    // A target past the end puts the row last, so INT_MAX returns 4 for five rows.
    QTest::newRow("to the bottom") << 1 << 2147483647 << 4 << "acdeb";
    QTest::newRow("to itself") << 2 << 2 << 2 << "abcde";
    // Index 9 lies past the end, and row 4 is already last, so nothing moves and the call returns
    // 4.
    QTest::newRow("last to the bottom") << 4 << 9 << 4 << "abcde";
    // Row 5 does not exist: the call returns -1 and the order stays as it was.
    QTest::newRow("bad row") << 5 << 0 << -1 << "abcde";
}

// Checks that a moved row carries its text colour and its state, and that other rows keep their
// selection.
void TestReportCtrlRows::relocate()
{
    QFETCH(int, row);
    QFETCH(int, target);
    QFETCH(int, result);
    QFETCH(QString, order);

    ListFixture f;
    f.AddNames({"a", "b", "c", "d", "e"});
    // The artist text colour RGB(r, r, r) marks each row's original index, so the moved row must
    // still have its own colour.
    for (int r = 0; r < 5; ++r)
        f.list->PaintCellText(r, COL_ARTIST, RGB(r, r, r), false);
    // The "bad row" case has no row 5 to mark.
    if (row < 5)
        f.list->ApplyRowState(row, ROW_SELECTED | ROW_FOCUSED);
    // Row "a" is selected as well. When a itself is the moved row this selects the same row again,
    // which is why the count below drops to 1 in that case.
    f.list->ApplyRowState(0, ROW_SELECTED);
    const QString moved = row < 5 ? f.list->GetCellText(row, 0) : QString();

    QCOMPARE(f.list->RelocateRow(row, target), result);
    QCOMPARE(f.Column(0).join(QString()), order);
    if (result >= 0) {
        QCOMPARE(f.list->GetCellText(result, 0), moved);
        QCOMPARE(f.list->GetCellTextColor(result, COL_ARTIST), RGB(row, row, row));
        QCOMPARE(f.list->QueryRowState(result) & (ROW_SELECTED | ROW_FOCUSED),
                 uint32_t(ROW_SELECTED | ROW_FOCUSED));
        // Row "a" was selected as well and still is, wherever it went.
        const int a = static_cast<int>(f.Column(0).indexOf("a"));
        QVERIFY(f.list->QueryRowState(a) & ROW_SELECTED);
        QCOMPARE(f.list->CountRowsIn(ROW_SELECTED), row == 0 ? 1 : 2);
        QCOMPARE(f.list->CountRowsIn(ROW_FOCUSED), 1);
    }
}

// QueryRowState reports, for each of selected, focused and checked, either the flag or its
// opposite. CountRowsIn and NextRowIn match rows against a mask of such flags, and FlipSelection
// inverts every row's selection.
void TestReportCtrlRows::rowStates()
{
    ListFixture f;
    f.AddNames({"a", "b", "c", "d"});
    f.list->ApplyRowState(1, ROW_SELECTED);
    f.list->ApplyRowState(3, ROW_SELECTED | ROW_FOCUSED);
    // An untouched row reports the negative flag for all three states.
    QCOMPARE(f.list->QueryRowState(0), uint32_t(ROW_UNSELECTED | ROW_UNFOCUSED | ROW_UNCHECKED));
    QCOMPARE(f.list->QueryRowState(3), uint32_t(ROW_SELECTED | ROW_FOCUSED | ROW_UNCHECKED));
    QCOMPARE(f.list->CountRowsIn(ROW_ANY), 4);
    QCOMPARE(f.list->CountRowsIn(ROW_SELECTED), 2);
    // Both flags must hold: b is selected and unfocused and counts, while d is focused and does
    // not.
    QCOMPARE(f.list->CountRowsIn(ROW_SELECTED | ROW_UNFOCUSED), 1);
    // With ROW_ANY in the mask, ROW_CHECKED does not narrow the count, although no row is checked.
    QCOMPARE(f.list->CountRowsIn(ROW_ANY | ROW_CHECKED), 4);
    QCOMPARE(f.list->NextRowIn(ROW_SELECTED, -1), 1);
    QCOMPARE(f.list->NextRowIn(ROW_SELECTED, 1), 3);
    QCOMPARE(f.list->NextRowIn(ROW_SELECTED, 3), -1);
    // A start below -1 still searches from row 0.
    QCOMPARE(f.list->NextRowIn(ROW_UNSELECTED, -5), 0);

    // The selection was b and d, so afterwards it is a and c, which is still two rows.
    f.list->FlipSelection();
    QCOMPARE(f.list->CountRowsIn(ROW_SELECTED), 2);
    QCOMPARE(f.list->NextRowIn(ROW_SELECTED, -1), 0);
    QCOMPARE(f.list->NextRowIn(ROW_SELECTED, 0), 2);

    // ApplyRowState returns true for an existing row. Unfocusing d leaves no focused row at all.
    QVERIFY(f.list->ApplyRowState(3, ROW_UNFOCUSED));
    QCOMPARE(f.list->CountRowsIn(ROW_FOCUSED), 0);
    // Row 4 does not exist: applying a state fails, and its queried state is 0, with not even the
    // negative flags set.
    QVERIFY(!f.list->ApplyRowState(4, ROW_SELECTED));
    QCOMPARE(f.list->QueryRowState(4), 0u);
}

// The mask picks the rows, and the flags are applied to each of them. ApplyStateToRows returns how
// many rows matched, and the test then reads the selected names and the focused index.
void TestReportCtrlRows::applyStateToRows_data()
{
    QTest::addColumn<uint32_t>("mask");
    QTest::addColumn<uint32_t>("flags");
    QTest::addColumn<int>("matched");
    QTest::addColumn<QString>("selectedAfter"); // one letter per selected row
    QTest::addColumn<int>("focusedAfter");

    // Start: b and d selected, d focused.
    QTest::newRow("select all") << uint32_t(ROW_ANY) << uint32_t(ROW_SELECTED) << 5 << "abcde" << 3;
    // Deselecting leaves the focus where it was, on d.
    QTest::newRow("deselect all") << uint32_t(ROW_ANY) << uint32_t(ROW_UNSELECTED) << 5 << "" << 3;
    QTest::newRow("select the unselected")
        << uint32_t(ROW_UNSELECTED) << uint32_t(ROW_SELECTED) << 3 << "abcde" << 3;
    // Only one row can be focused, so after b and then d are focused in turn, d (index 3) keeps
    // the focus.
    QTest::newRow("focus the last selected")
        << uint32_t(ROW_SELECTED) << uint32_t(ROW_FOCUSED) << 2 << "bd" << 3;
    // The unselected rows are a, c and e, so the last of them, e at index 4, ends up focused, and
    // two rows are still selected.
    QTest::newRow("focus the last unselected")
        << uint32_t(ROW_UNSELECTED) << uint32_t(ROW_FOCUSED) << 3 << "bd" << 4;
    // Unfocusing the one focused row leaves none, so NextRowIn returns -1.
    QTest::newRow("unfocus the focused")
        << uint32_t(ROW_FOCUSED) << uint32_t(ROW_UNFOCUSED) << 1 << "bd" << -1;
    // No row is checked, so nothing matches and nothing changes.
    QTest::newRow("no match") << uint32_t(ROW_CHECKED) << uint32_t(ROW_SELECTED) << 0 << "bd" << 3;
}

void TestReportCtrlRows::applyStateToRows()
{
    QFETCH(uint32_t, mask);
    QFETCH(uint32_t, flags);
    QFETCH(int, matched);
    QFETCH(QString, selectedAfter);
    QFETCH(int, focusedAfter);

    ListFixture f;
    f.AddNames({"a", "b", "c", "d", "e"});
    f.list->ApplyRowState(1, ROW_SELECTED);
    f.list->ApplyRowState(3, ROW_SELECTED | ROW_FOCUSED);
    QCOMPARE(f.list->ApplyStateToRows(mask, flags), matched);
    QString selected;
    for (int r = f.list->NextRowIn(ROW_SELECTED, -1); r >= 0; r = f.list->NextRowIn(ROW_SELECTED, r))
        selected += f.list->GetCellText(r, 0);
    QCOMPARE(selected, selectedAfter);
    QCOMPARE(f.list->NextRowIn(ROW_FOCUSED, -1), focusedAfter);
}

// A negative decimal count (-1 or -5 below) gives the shortest text with at most six decimals. A
// count of zero or more gives exactly that many decimals, rounded.
void TestReportCtrlRows::setCellNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");

    QTest::newRow("2.5, shortest") << 2.5 << -1 << "2.5";
    QTest::newRow("3.0, shortest") << 3.0 << -1 << "3";
    // In shortest form only trailing fractional zeros go, so the zeros of 100 remain.
    QTest::newRow("100, shortest keeps the integer zeros") << 100.0 << -1 << "100";
    QTest::newRow("0, shortest") << 0.0 << -1 << "0";
    // Six decimals at most: 0.1234567 rounds to 0.123457.
    QTest::newRow("six decimals at most") << 0.1234567 << -1 << "0.123457";
    QTest::newRow("negative, shortest") << -1.25 << -5 << "-1.25";
    QTest::newRow("1.0 with two decimals") << 1.0 << 2 << "1.00";
    QTest::newRow("rounded to two") << 4.056 << 2 << "4.06";
    // With no decimals, 2.75 rounds to 3.
    QTest::newRow("no decimals") << 2.75 << 0 << "3";
    // 1048576 / 3 is 349525.333…, which prints with three decimals.
    QTest::newRow("three decimals") << 1048576.0 / 3 << 3 << "349525.333";
}

// SetCellNumber returns true for an existing cell and writes the formatted text into it.
void TestReportCtrlRows::setCellNumber()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);

    ListFixture f;
    f.AddNames({"a"});
    QVERIFY(f.list->SetCellNumber(0, COL_SIZE, value, decimals));
    QCOMPARE(f.list->GetCellText(0, COL_SIZE), text);
}

void TestReportCtrlRows::setCellNumberIgnoresLocale()
{
    // Qt takes the user's locale at start; a German one must not give "2,50".
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The string that setlocale returns can be overwritten by a later call, so it is copied before
    // the locale is changed.
    const char* cLocale = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = cLocale ? cLocale : "C";
    // If the C library has no German locale, only Qt's default locale is German. The test then
    // still runs and reports that at the end.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    ListFixture f;
    f.AddNames({"a"});
    f.list->SetCellNumber(0, COL_SIZE, 2.5, 2);
    QCOMPARE(f.list->GetCellText(0, COL_SIZE), QString("2.50"));
    f.list->SetCellNumber(0, COL_SIZE, 2.5, -1);
    QCOMPARE(f.list->GetCellText(0, COL_SIZE), QString("2.5"));
    // Both locales are put back, so that later tests format numbers as before.
    std::setlocale(LC_NUMERIC, saved.c_str());
    QLocale::setDefault(before);
    if (!german)
        qInfo("de_DE.UTF-8 is not installed: only Qt's default locale was German");
}

// -1 for row or column means every row or every column. An out-of-range column with a valid row
// paints that whole row, and an out-of-range row with a valid column paints that whole column.
void TestReportCtrlRows::paintCellRanges_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("painted"); // one char per cell of a 3 x 18 list, row by row: x painted

    // This takes a predicate and renders it row by row as 'x' for painted and '.' for unpainted,
    // in the same order the test reads the cells.
    auto cells = [](auto painted) {
        QString s;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < COL_COUNT; ++c)
                s += painted(r, c) ? 'x' : '.';
        return s;
    };
    QTest::newRow("one cell") << 1 << 4 << cells([](int r, int c) { return r == 1 && c == 4; });
    QTest::newRow("a row") << 2 << -1 << cells([](int r, int) { return r == 2; });
    // Column COL_COUNT lies one past the last column, so row 0 is painted whole.
    QTest::newRow("a row, column too far") << 0 << int(COL_COUNT) << cells([](int r, int) { return r == 0; });
    QTest::newRow("a column") << -1 << 7 << cells([](int, int c) { return c == 7; });
    // Row 3 lies past the three rows, so column 0 is painted in every row.
    QTest::newRow("a column, row too far") << 3 << 0 << cells([](int, int c) { return c == 0; });
    QTest::newRow("everything") << -1 << -1 << cells([](int, int) { return true; });
}

void TestReportCtrlRows::paintCellRanges()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, painted);

    ListFixture f;
    f.AddNames({"a", "b", "c"});
    const COLORREF red = RGB(255, 0, 0);
    const COLORREF blue = RGB(0, 0, 255);
    // Text and background are painted over the same range, so both patterns must equal the
    // expected one.
    f.list->PaintCellText(row, column, red, true);
    f.list->PaintCellBack(row, column, blue, false);
    QString text, back;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < COL_COUNT; ++c) {
            text += f.list->GetCellTextColor(r, c) == red ? 'x' : '.';
            back += f.list->GetCellBackColor(r, c) == blue ? 'x' : '.';
        }
    }
    QCOMPARE(text, painted);
    QCOMPARE(back, painted);

    // -1 puts back the list's own colours.
    f.list->PaintCellText(row, column, kSystemColor, false);
    f.list->PaintCellBack(row, column, kSystemColor, false);
    // After the reset, every cell shows the window's colours, including those that were never
    // painted.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < COL_COUNT; ++c) {
            QCOMPARE(f.list->GetCellTextColor(r, c), kWindowTextColor);
            QCOMPARE(f.list->GetCellBackColor(r, c), kWindowColor);
        }
    }
}

// These are expected background colours after RepaintRowColors. Row parity picks the base colour;
// the sort column gets its own shade only when highlight is on; and a row whose record is unusable
// takes one colour that overrides both.
void TestReportCtrlRows::repaintRowColors_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("highlight");
    QTest::addColumn<bool>("unusable");
    QTest::addColumn<COLORREF>("expected");

    // The primary sort column is 8 (Title).
    QTest::newRow("even row") << 0 << 2 << true << false << RGB(255, 255, 255);
    QTest::newRow("odd row") << 1 << 2 << true << false << RGB(243, 245, 252);
    QTest::newRow("even row, sort column") << 2 << 8 << true << false << RGB(247, 248, 253);
    QTest::newRow("odd row, sort column") << 3 << 8 << true << false << RGB(235, 238, 250);
    // Without highlight, the sort column gets only its row's parity colour.
    QTest::newRow("even row, sort column, no highlight") << 2 << 8 << false << false << RGB(255, 255, 255);
    QTest::newRow("odd row, sort column, no highlight") << 1 << 8 << false << false << RGB(243, 245, 252);
    // The unusable colour replaces even the odd row's sort-column shade.
    QTest::newRow("unusable wins over the sort column") << 3 << 8 << true << true << RGB(255, 225, 241);
    QTest::newRow("unusable even row") << 0 << 0 << false << true << RGB(255, 225, 241);
}

void TestReportCtrlRows::repaintRowColors()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, highlight);
    QFETCH(bool, unusable);
    QFETCH(COLORREF, expected);

    ListFixture f;
    for (int r = 0; r < 4; ++r)
        f.Add({QString::number(r)}, Record(0, 0, 0, 0, 0, 0, unusable && r == row));
    f.list->m_aSortKeys = {{COL_TITLE, 0}, {COL_NAME, 1}};
    // Every cell is painted a stray colour first, so the expected colour can only come from
    // RepaintRowColors overwriting the cell.
    f.list->PaintCellBack(-1, -1, RGB(9, 9, 9), false);
    f.list->RepaintRowColors(highlight);
    QCOMPARE(f.list->GetCellBackColor(row, column), expected);
}

// Out-of-range setters return false, getters return -1 or null, RelocateRow and AddColumn return
// -1, and the single row is left untouched.
void TestReportCtrlRows::outOfRangeDoesNothing()
{
    ListFixture f;
    f.AddNames({"a"});
    QVERIFY(!f.list->SetCellText(1, 0, "x"));
    QVERIFY(!f.list->SetCellText(0, COL_COUNT, "x"));
    QVERIFY(!f.list->SetCellImage(-1, 0, 1));
    QCOMPARE(f.list->GetCellImage(0, COL_COUNT), -1);
    QCOMPARE(f.list->GetCellImage(3, 0), -1);
    QCOMPARE(f.list->GetRowOwnerData(2), nullptr);
    QCOMPARE(f.list->RelocateRow(-1, 0), -1);
    // Row 0 is the only row, so no row follows it.
    QCOMPARE(f.list->NextRowIn(ROW_ANY, 0), -1);
    QCOMPARE(f.list->AddColumn(COL_COUNT + 1, "x"), -1);
    QCOMPARE(f.Column(0), QStringList{"a"});
}

void TestReportCtrlRows::bulkChangesLeaveRedrawingOn_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("windowOff");
    // A load switches the list's redrawing off; its closing sort, or the
    // recolour of a cancelled load, switches it on again.
    QTest::newRow("sort, list off") << int(Sort) << false;
    QTest::newRow("recolour, list off") << int(Recolour) << false;
    // Drawing off on the window around the list: once the window draws
    // again, so must the list (it must not keep an "off" of its own).
    QTest::newRow("sort, window off") << int(Sort) << true;
    QTest::newRow("recolour, window off") << int(Recolour) << true;
    QTest::newRow("remove all, window off") << int(RemoveAll) << true;
    QTest::newRow("hide column, window off") << int(HideColumn) << true;
}

// The list's own updates (or the parent window's) are switched off before one bulk change.
// Afterwards the list and its viewport must draw again once the window does.
void TestReportCtrlRows::bulkChangesLeaveRedrawingOn()
{
    QFETCH(int, change);
    QFETCH(bool, windowOff);

    QWidget window; // outlives the fixture, whose list is its child
    ListFixture f;
    f.AddNames({"b", "a", "c"});
    // As a child of the window, the list follows the window's setUpdatesEnabled(false), which is
    // how Qt passes a disabled state down to child widgets.
    f.list->setParent(&window);
    (windowOff ? &window : static_cast<QWidget*>(f.list.get()))->setUpdatesEnabled(false);

    switch (change) {
    case Sort:
        f.list->SortRange(0, 2, true);
        QCOMPARE(f.Column(COL_NAME), (QStringList{"a", "b", "c"}));
        break;
    case Recolour:
        f.list->RepaintRowColors(false);
        QCOMPARE(f.list->GetCellBackColor(1, COL_NAME), kOddRowColor);
        break;
    case RemoveAll:
        QCOMPARE(f.list->RemoveRows(ROW_ANY), 3);
        break;
    case HideColumn:
        QVERIFY(f.list->SetColumnShown(COL_ARTIST, false));
        break;
    }
    if (windowOff) {
        // While the window is off, Qt reports the child as off too. Switching the window on must
        // then be enough for the list.
        QVERIFY(!f.list->updatesEnabled()); // it follows the window meanwhile
        window.setUpdatesEnabled(true);
    }
    QVERIFY(f.list->updatesEnabled());
    // The viewport does the painting of the rows, so it must be on as well.
    QVERIFY(f.list->viewport()->updatesEnabled());
}

TARNWICK_TEST_GUI_MAIN(TestReportCtrlRows)
#include "tst_reportctrl_rows.moc"
