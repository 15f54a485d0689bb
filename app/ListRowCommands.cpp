// The list commands that select, move and remove rows, and dropping rows
// with their records from the list and its totals.
#include "AudioFileInfo.h"
#include "CKovaDlg.h"
#include "CReportCtrl.h"
#include "FileExistence.h"
#include "ListColumns.h"
#include "ListEditBracket.h"
#include "WorkerThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QProgressDialog>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// How long Remove Dead waits with the window's input held back before it
// shows a dialog that can cancel the check.
constexpr int kDeadCheckDialogDelayMs = 400;
constexpr int kDeadCheckPollMs = 5;

// The paths Remove Dead checks and what the worker thread found. The worker
// owns a share of it: a check stuck on a dead mount may outlive the command
// and the window.
struct DeadCheck
{
    std::vector<QByteArray> paths; // filled before the worker starts, read-only after
    std::vector<char> dead;        // dead[i] is written before checked passes i
    std::atomic<size_t> checked{0};
    std::atomic<bool> stop{false};

    void Run()
    {
        for (size_t i = 0; i < paths.size(); ++i) {
            if (stop.load(std::memory_order_acquire))
                return;
            // A file that cannot be reached (no permission, I/O error) stays listed.
            dead[i] = FileStateOf(paths[i]) == FileState::Gone ? 1 : 0;
            checked.store(i + 1, std::memory_order_release);
        }
    }

    bool Done() const { return checked.load(std::memory_order_acquire) == paths.size(); }
};

// Windows with a Remove Dead check in progress (UI thread only).
QSet<const CKovaDlg*> g_deadChecks;

// Serves the window's events until the check is done or the user cancels it
// → whether it is done. User input waits at first; a check that takes longer
// shows a window-modal dialog with Cancel, so no other command can run in
// between and a check stuck on a dead mount never locks the user out.
bool WaitForDeadCheck(CKovaDlg* window, const std::shared_ptr<DeadCheck>& check)
{
    if (check->Done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    poll.setInterval(kDeadCheckPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (check->Done() || waited.elapsed() >= kDeadCheckDialogDelayMs)
            loop.quit();
    });
    poll.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    poll.stop();
    if (check->Done())
        return true;

    // The dialog is a child of the window: it goes with it should the window
    // go while the dialog's loop runs.
    QPointer<QProgressDialog> dialog = new QProgressDialog(window);
    dialog->setWindowTitle(QApplication::applicationName());
    dialog->setLabelText(QObject::tr("Looking for files that no longer exist..."));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->setRange(0, 0); // a busy bar: setValue would run events of its own
    bool cancelled = false;
    QObject::connect(dialog, &QProgressDialog::canceled, &loop, [&] {
        cancelled = true;
        loop.quit();
    });
    QObject::disconnect(&poll, nullptr, &loop, nullptr);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!dialog || check->Done())
            loop.quit();
    });
    poll.start();
    dialog->show();
    loop.exec();
    poll.stop();
    delete dialog.data();
    if (cancelled || !check->Done()) {
        check->stop.store(true, std::memory_order_release);
        return false;
    }
    return true;
}

} // namespace

QString CKovaDlg::RowPath(int row) const
{
    return m_pList->GetCellText(row, COL_PATH) + m_pList->GetCellText(row, COL_NAME);
}

std::vector<int> CKovaDlg::RowsOfFiles(const std::vector<const CAudioFileInfo*>& records,
                                       const QStringList& paths) const
{
    QHash<const CAudioFileInfo*, int> rowOf;
    const int count = m_pList->GetItemCount();
    rowOf.reserve(count);
    for (int row = 0; row < count; ++row)
        rowOf.insert(m_pList->GetRowOwnerData(row), row);
    std::vector<int> rows;
    for (size_t i = 0; i < records.size() && i < static_cast<size_t>(paths.size()); ++i) {
        const auto found = rowOf.constFind(records[i]);
        // The same record at another path would be a new row that reuses
        // the memory of a row gone meanwhile.
        if (records[i] && found != rowOf.cend() && RowPath(*found) == paths[static_cast<qsizetype>(i)])
            rows.push_back(*found);
    }
    return rows;
}

int CKovaDlg::DropRows(std::vector<int> rows)
{
    const ListEditBracket bracket(*this);
    const int count = m_pList->GetItemCount();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [count](int r) { return r < 0 || r >= count; }),
               rows.end());
    // The records go with their rows: read them first.
    int files = 0;
    double sizeMB = 0.0;
    double seconds = 0.0;
    for (const int row : rows) {
        if (const CAudioFileInfo* record = m_pList->GetRowOwnerData(row)) {
            ++files;
            sizeMB += record->m_dSizeMB;
            seconds += record->m_dDuration;
        }
    }
    const int dropped = m_pList->RemoveRowsAt(rows);
    m_totals.Subtract(files, sizeMB, seconds);
    RefreshListSummary();
    return dropped;
}

void CKovaDlg::OnListSelectAll()
{
    {
        const ListEditBracket bracket(*this);
        m_pList->ApplyStateToRows(ROW_ANY, ROW_SELECTED);
    }
    RefreshSelectionSummary();
}

void CKovaDlg::OnListSelectNone()
{
    {
        const ListEditBracket bracket(*this);
        m_pList->ApplyStateToRows(ROW_ANY, ROW_UNSELECTED);
    }
    RefreshSelectionSummary();
}

void CKovaDlg::OnListReverseSelect()
{
    {
        const ListEditBracket bracket(*this);
        m_pList->FlipSelection();
    }
    RefreshSelectionSummary();
}

void CKovaDlg::OnListSelectNext()
{
    {
        const ListEditBracket bracket(*this);
        const int rows = m_pList->GetItemCount();
        if (rows > 0) {
            int target = 0;
            const int selected = m_pList->CountRowsIn(ROW_SELECTED);
            if (selected == 1) {
                const int row = m_pList->NextRowIn(ROW_SELECTED, -1);
                m_pList->ApplyRowState(row, ROW_UNSELECTED | ROW_UNFOCUSED);
                target = (row + 1) % rows; // the first row follows the last
            } else if (selected >= 2) {
                m_pList->ApplyStateToRows(ROW_SELECTED, ROW_UNSELECTED);
            }
            m_pList->ApplyRowState(target, ROW_SELECTED | ROW_FOCUSED);
            m_pList->scrollTo(m_pList->model()->index(target, 0), QAbstractItemView::EnsureVisible);
        }
    }
    RefreshSelectionSummary();
}

namespace {

// Moves the first selected row with move (one of the list's row moves, given
// the row → its new index) and keeps it in sight. The moved row keeps its
// selection and focus; the list's sort keys stay as they are.
template <typename Move> void MoveFirstSelected(CReportCtrl* list, Move move)
{
    const int row = list->NextRowIn(ROW_SELECTED, -1);
    if (row < 0)
        return;
    const int moved = move(row);
    list->RepaintRowColors(true);
    if (moved >= 0)
        list->scrollTo(list->model()->index(moved, 0), QAbstractItemView::EnsureVisible);
}

} // namespace

void CKovaDlg::OnListMoveUp()
{
    MoveFirstSelected(m_pList, [this](int row) { return m_pList->ShiftRow(row, -1); });
}

void CKovaDlg::OnListMoveDown()
{
    MoveFirstSelected(m_pList, [this](int row) { return m_pList->ShiftRow(row, +1); });
}

void CKovaDlg::OnListMoveToTop()
{
    MoveFirstSelected(m_pList, [this](int row) { return m_pList->RowToTop(row); });
}

void CKovaDlg::OnListMoveToBottom()
{
    MoveFirstSelected(m_pList, [this](int row) { return m_pList->RowToBottom(row); });
}

void CKovaDlg::OnListRemoveSelected()
{
    std::vector<int> rows;
    for (int r = m_pList->NextRowIn(ROW_SELECTED, -1); r >= 0; r = m_pList->NextRowIn(ROW_SELECTED, r))
        rows.push_back(r);
    if (!rows.empty())
        DropRows(std::move(rows));
}

void CKovaDlg::OnListRemoveAll()
{
    std::vector<int> rows(static_cast<size_t>(m_pList->GetItemCount()));
    for (size_t r = 0; r < rows.size(); ++r)
        rows[r] = static_cast<int>(r);
    if (!rows.empty())
        DropRows(std::move(rows));
}

void CKovaDlg::OnListRemoveDuplicates()
{
    const int rows = m_pList->GetItemCount();
    if (rows < 2)
        return;
    // Paths compare exactly: names that differ only in case are two files.
    // A row whose name could not be decoded never counts as a copy: two
    // different names may show the same text.
    QSet<QString> seen;
    seen.reserve(rows);
    std::vector<int> copies;
    for (int r = 0; r < rows; ++r) {
        const CAudioFileInfo* record = m_pList->GetRowOwnerData(r);
        if (record && !record->MayTouchOnDisk())
            continue;
        const qsizetype before = seen.size();
        seen.insert(RowPath(r));
        if (seen.size() == before)
            copies.push_back(r);
    }
    if (!copies.empty())
        DropRows(std::move(copies));
}

void CKovaDlg::OnListRemoveDead()
{
    RemoveDeadRows();
}

bool CKovaDlg::RemoveDeadRows()
{
    if (g_deadChecks.contains(this))
        return false;
    // The paths are checked on a worker thread while the window goes on
    // serving its events (the loader may add and sort rows meanwhile): rows
    // are found again afterwards by their records, and a record counts only
    // while its row still shows the path that was checked.
    auto check = std::make_shared<DeadCheck>();
    std::vector<const CAudioFileInfo*> records;
    QStringList paths;
    const int rows = m_pList->GetItemCount();
    for (int r = 0; r < rows; ++r) {
        const CAudioFileInfo* record = m_pList->GetRowOwnerData(r);
        if (!record || !record->MayTouchOnDisk())
            continue; // a name that is not the file's real name is never checked
        records.push_back(record);
        paths << RowPath(r);
        check->paths.push_back(QFile::encodeName(paths.back()));
    }
    if (records.empty())
        return true;
    check->dead.assign(check->paths.size(), 0);

    g_deadChecks.insert(this);
    QPointer<CKovaDlg> self(this);
    auto worker = std::make_unique<WorkerThread>([check] { check->Run(); });
    worker->Resume();
    const bool completed = WaitForDeadCheck(this, check);
    // A worker stuck on a dead mount is left to end on its own; it holds
    // only its share of the check.
    if (check->Done())
        worker->Wait(-1); // it is ending: joined rather than left
    worker.reset();
    g_deadChecks.remove(this);
    if (!self)
        return false;

    // What was checked before a cancel counts all the same.
    const size_t checked = check->checked.load(std::memory_order_acquire);
    std::vector<const CAudioFileInfo*> dead(records.size(), nullptr);
    bool anyDead = false;
    for (size_t i = 0; i < checked; ++i) {
        if (check->dead[i]) {
            dead[i] = records[i];
            anyDead = true;
        }
    }
    if (IsClosing())
        return false;
    if (anyDead) {
        const std::vector<int> deadRows = RowsOfFiles(dead, paths);
        if (!deadRows.empty())
            DropRows(deadRows);
    }
    return completed;
}
