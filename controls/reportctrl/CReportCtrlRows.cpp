// The file list control: rows, their records, texts, images, states and
// colours, and the information reader's whole-row append.
#include "AudioFileInfo.h"
#include "CReportCtrl.h"
#include "RedrawOff.h"
#include "ReportListModel.h"
#include "TextFormat.h"

#include <QTimer>
#include <algorithm>

namespace {

// Appended rows reach the view at most this often.
constexpr int kAnnounceDelayMs = 50;

} // namespace

// ---- Row states

const std::vector<char>& CReportCtrl::SelectedFlags() const
{
    // The per-row 0/1 flags are rebuilt from the selection model only while m_bSelectionKnown is
    // false; otherwise the cached vector is returned.
    const size_t rows = static_cast<size_t>(m_model->StoredRows());
    if (!m_bSelectionKnown) {
        m_selectedCache.assign(rows, 0);
        for (const QItemSelectionRange& range : selectionModel()->selection()) {
            const int top = std::max(range.top(), 0);
            // Ranges are clamped to the stored rows. With no rows, bottom is -1 and nothing is
            // marked.
            const int bottom = std::min(range.bottom(), static_cast<int>(rows) - 1);
            for (int r = top; r <= bottom; ++r)
                m_selectedCache[static_cast<size_t>(r)] = 1;
        }
        m_bSelectionKnown = true;
    }
    // Rows appended since are not selected.
    if (m_selectedCache.size() != rows)
        m_selectedCache.resize(rows, 0);
    return m_selectedCache;
}

int CReportCtrl::CurrentRow() const
{
    const QModelIndex current = selectionModel()->currentIndex();
    // Returns -1 when there is no current index.
    return current.isValid() ? current.row() : -1;
}

void CReportCtrl::SetCurrentRow(int row)
{
    // A row out of range clears the current index. NoUpdate leaves the selection as it is.
    if (row < 0 || row >= m_model->rowCount())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    else
        selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
}

uint32_t CReportCtrl::StateOf(int row, const std::vector<char>& selected, int current) const
{
    // Every state has ROW_UNCHECKED, plus exactly one of selected or unselected and one of focused
    // or unfocused. A row past the end of the flags counts as unselected.
    uint32_t state = ROW_UNCHECKED;
    state |= (static_cast<size_t>(row) < selected.size() && selected[static_cast<size_t>(row)])
                 ? ROW_SELECTED
                 : ROW_UNSELECTED;
    state |= row == current ? ROW_FOCUSED : ROW_UNFOCUSED;
    return state;
}

void CReportCtrl::SelectFlagged(const std::vector<char>& selected)
{
    // Replaces the whole selection with one range for each run of flagged rows, each range
    // spanning every column. With no columns nothing is changed, not even the old selection.
    m_model->Announce();
    const int columns = m_model->Columns();
    if (columns == 0)
        return;
    QItemSelection selection;
    for (const auto& [first, last] : ReportListModel::FlaggedRuns(selected, m_model->rowCount()))
        selection.append(QItemSelectionRange(m_model->index(first, 0), m_model->index(last, columns - 1)));
    // Cleared first: comparing a large old selection with a large new one
    // costs the selection model time proportional to their product.
    selectionModel()->clearSelection();
    if (!selection.isEmpty())
        selectionModel()->select(selection, QItemSelectionModel::Select);
}

uint32_t CReportCtrl::QueryRowState(int row) const
{
    if (RefuseOffThread("QueryRowState") || !m_model->IsRow(row))
        return 0;
    // Returns 0 off the UI thread or for a bad row.
    return StateOf(row, SelectedFlags(), CurrentRow());
}

bool CReportCtrl::ApplyRowState(int row, uint32_t flags)
{
    // The flags are applied in the order select, deselect, focus, unfocus, so passing both
    // ROW_SELECTED and ROW_UNSELECTED leaves the row deselected.
    if (RefuseOffThread("ApplyRowState") || !m_model->IsRow(row) || m_model->Columns() == 0)
        return false;
    m_model->Announce();
    const QModelIndex index = m_model->index(row, 0);
    if (flags & ROW_SELECTED)
        selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (flags & ROW_UNSELECTED)
        selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    if (flags & ROW_FOCUSED)
        SetCurrentRow(row);
    // Unfocusing clears the current index only when this row is the current one.
    if ((flags & ROW_UNFOCUSED) && CurrentRow() == row)
        SetCurrentRow(-1);
    return true;
}

// Which rows match is decided from a snapshot taken before any change, so the changes cannot alter
// which rows match. Returns the number of matching rows; ROW_FOCUSED moves the focus to the last
// of them.
int CReportCtrl::ApplyStateToRows(uint32_t mask, uint32_t flags)
{
    if (RefuseOffThread("ApplyStateToRows"))
        return 0;
    m_model->Announce();
    // A copy, because the flags are edited below.
    std::vector<char> selected = SelectedFlags();
    const int current = CurrentRow();
    const int rows = m_model->StoredRows();
    std::vector<char> matches(static_cast<size_t>(rows), 0);
    int count = 0;
    int lastMatch = -1;
    for (int r = 0; r < rows; ++r) {
        if (RowMatches(StateOf(r, selected, current), mask)) {
            matches[static_cast<size_t>(r)] = 1;
            ++count;
            lastMatch = r;
        }
    }
    if (count == 0)
        return 0;
    // When both bits are given, ROW_UNSELECTED wins, because it is applied second.
    if (flags & (ROW_SELECTED | ROW_UNSELECTED)) {
        for (int r = 0; r < rows; ++r) {
            if (!matches[static_cast<size_t>(r)])
                continue;
            if (flags & ROW_SELECTED)
                selected[static_cast<size_t>(r)] = 1;
            if (flags & ROW_UNSELECTED)
                selected[static_cast<size_t>(r)] = 0;
        }
        SelectFlagged(selected);
    }
    if (flags & ROW_FOCUSED)
        SetCurrentRow(lastMatch);
    if ((flags & ROW_UNFOCUSED) && current >= 0 && matches[static_cast<size_t>(current)])
        SetCurrentRow(-1);
    return count;
}

int CReportCtrl::CountRowsIn(uint32_t mask) const
{
    return OnUi(0, [&](Caller) {
        // ROW_ANY skips the state test and returns the stored row count.
        if (mask & ROW_ANY)
            return m_model->StoredRows();
        const std::vector<char>& selected = SelectedFlags();
        const int current = CurrentRow();
        int count = 0;
        for (int r = 0; r < m_model->StoredRows(); ++r)
            count += RowMatches(StateOf(r, selected, current), mask) ? 1 : 0;
        return count;
    });
}

int CReportCtrl::NextRowIn(uint32_t mask, int after) const
{
    if (RefuseOffThread("NextRowIn"))
        return -1;
    const std::vector<char>& selected = SelectedFlags();
    const int current = CurrentRow();
    // Any negative after value starts the search at row 0. Returns -1 when no later row matches.
    for (int r = std::max(after + 1, 0); r < m_model->StoredRows(); ++r) {
        if (RowMatches(StateOf(r, selected, current), mask))
            return r;
    }
    return -1;
}

void CReportCtrl::FlipSelection()
{
    if (RefuseOffThread("FlipSelection"))
        return;
    m_model->Announce();
    std::vector<char> selected = SelectedFlags();
    // Inverts the selection of every stored row.
    for (char& s : selected)
        s = s ? 0 : 1;
    SelectFlagged(selected);
}

// ---- Appending and inserting

void CReportCtrl::ScheduleAnnounce()
{
    // At most one timer is pending at a time, so rows appended within 50 ms reach the view in a
    // single Announce. Nothing is scheduled when no rows are pending.
    if (m_bAnnounceScheduled || !m_model->HasPending())
        return;
    m_bAnnounceScheduled = true;
    QTimer::singleShot(kAnnounceDelayMs, this, [this] {
        // Cleared before Announce, so rows appended later can schedule a new timer.
        m_bAnnounceScheduled = false;
        m_model->Announce();
    });
}

void CReportCtrl::ShowPendingRows()
{
    if (RefuseOffThread("ShowPendingRows"))
        return;
    // Hands pending rows to the view now, instead of waiting for the timer.
    m_model->Announce();
}

int CReportCtrl::GetItemCount() const
{
    return OnUi(0, [&](Caller) { return m_model->StoredRows(); });
}

int CReportCtrl::InsertRow(uint32_t mask, int index, const QString& text, uint32_t state, uint32_t stateMask,
                           int image, CAudioFileInfo* ownerData)
{
    return OnUi(-1, [&](Caller caller) {
        return DoInsertRow(caller, mask, index, text, state, stateMask, image, ownerData);
    });
}

int CReportCtrl::DoInsertRow(Caller caller, uint32_t mask, int index, const QString& text, uint32_t state,
                             uint32_t stateMask, int image, CAudioFileInfo* ownerData)
{
    // An index equal to StoredRows appends the row.
    if (index < 0 || index > m_model->StoredRows())
        return -1;
    // A user caller commits the open edit. Any other caller cancels it only when the new row goes
    // at or above the edited row.
    if (caller == Caller::User)
        CloseEditor(true);
    else if (IsEditActive() && index <= m_nEditRow)
        CloseEditor(false); // the edited row would move down
    // Checked again, because the owner's handling of a committed edit may have removed rows.
    if (index > m_model->StoredRows())
        return -1;

    ReportRow row = m_model->MakeRow();
    if (mask & ITEM_TEXT)
        row.texts.Set(0, m_model->Columns(), text);
    if ((mask & ITEM_IMAGE) && image >= 0 && m_model->Columns() > 0) {
        // One image entry per column, -1 everywhere except the first column.
        row.images.assign(static_cast<size_t>(m_model->Columns()), -1);
        row.images[0] = image;
    }
    if (mask & ITEM_PARAM)
        row.info->m_pOwnerData = ownerData;
    const int at = m_model->InsertRow(index, std::move(row));
    ScheduleAnnounce();
    if (at >= 0 && (mask & ITEM_STATE)) {
        // Only the selected and focused bits of state & stateMask are applied; unselected and
        // unfocused bits are ignored.
        const uint32_t apply = state & stateMask;
        if (apply & (ROW_SELECTED | ROW_FOCUSED))
            ApplyRowState(at, apply & (ROW_SELECTED | ROW_FOCUSED));
    }
    return at;
}

int CReportCtrl::AppendFilledRow(ReportFilledRow row)
{
    return OnUi(-1, [&](Caller) { return DoAppendFilledRow(row); });
}

int CReportCtrl::AppendFilledRows(std::vector<ReportFilledRow> rows)
{
    return OnUi(0, [&](Caller) {
        for (ReportFilledRow& row : rows)
            DoAppendFilledRow(row);
        // Returns the number of rows passed in, whatever each append returned.
        return static_cast<int>(rows.size());
    });
}

int CReportCtrl::DoAppendFilledRow(ReportFilledRow& filled)
{
    const int columns = m_model->Columns();
    ReportRow row = m_model->MakeRow();

    // The string_views below point into these byte arrays, so utf8 must outlive the SetAll call.
    // Cells beyond the column count are dropped.
    std::vector<QByteArray> utf8;
    utf8.reserve(static_cast<size_t>(std::min<qsizetype>(filled.cells.size(), columns)));
    for (qsizetype c = 0; c < filled.cells.size() && c < columns; ++c)
        utf8.push_back(filled.cells.at(c).toUtf8());
    std::vector<std::string_view> texts;
    texts.reserve(utf8.size());
    for (const QByteArray& t : utf8)
        texts.emplace_back(t.constData(), static_cast<size_t>(t.size()));
    row.texts.SetAll(texts.data(), static_cast<int>(texts.size()), columns);

    // Colours for columns outside the row are ignored, and kSystemColor is stored as
    // kWindowTextColor.
    for (const auto& [column, colour] : filled.textColors) {
        if (column >= 0 && column < columns)
            row.info->m_aTextColors[static_cast<size_t>(column)] =
                colour == kSystemColor ? kWindowTextColor : colour;
    }
    if (filled.image >= 0 && columns > 0) {
        row.images.assign(static_cast<size_t>(columns), -1);
        row.images[0] = filled.image;
    }
    // The row takes over the record, and m_pOwnerData keeps a raw pointer to it. record is read
    // before row is moved into the model, so the callback still gets it.
    row.info->m_pOwnerData = filled.record.get();
    row.ownedData = std::move(filled.record);
    const CAudioFileInfo* record = row.info->m_pOwnerData;

    const int index = m_model->AppendRow(std::move(row));
    ScheduleAnnounce();
    // The callback runs after the append, with the new row's index.
    if (filled.onAppended)
        filled.onAppended(index, record);
    return index;
}

// ---- Owner data, texts, numbers and images

void CReportCtrl::SetRowOwnerData(int row, CAudioFileInfo* data)
{
    OnUi([&](Caller) {
        if (m_model->IsRow(row))
            m_model->SetOwnerData(row, data);
    });
}

void CReportCtrl::SetRowOwnerData(int row, std::unique_ptr<CAudioFileInfo> data)
{
    if (RefuseOffThread("SetRowOwnerData"))
        return;
    // The unique_ptr overload hands the record to the model; a bad row leaves data to be destroyed
    // here.
    if (m_model->IsRow(row))
        m_model->SetOwnedData(row, std::move(data));
}

CAudioFileInfo* CReportCtrl::GetRowOwnerData(int row) const
{
    return OnUi(nullptr,
                [&](Caller) { return m_model->IsRow(row) ? m_model->Row(row).info->m_pOwnerData : nullptr; });
}

int CReportCtrl::FindRowOwnerData(const CAudioFileInfo* data) const
{
    // A linear search by pointer that returns the first row holding data. Returns -1 for null.
    if (RefuseOffThread("FindRowOwnerData") || !data)
        return -1;
    for (int r = 0; r < m_model->StoredRows(); ++r)
        if (m_model->Row(r).info->m_pOwnerData == data)
            return r;
    return -1;
}

template <typename Write> bool CReportCtrl::DoWriteCell(Caller caller, int row, int column, Write&& write)
{
    // Shared by the text and image writers. The cell is checked, the edit ended by EndEditFor's
    // rules, the cell checked again, written, and the view told.
    if (!m_model->IsRow(row) || !m_model->IsColumn(column))
        return false;
    EndEditFor(caller, row, column);
    // A committed edit reaches the owner, who may have changed the list.
    if (!m_model->IsRow(row) || !m_model->IsColumn(column))
        return false;
    write();
    m_model->CellsChanged(row, column, row, column);
    return true;
}

bool CReportCtrl::SetCellText(int row, int column, const QString& text)
{
    return OnUi(false, [&](Caller caller) {
        return DoWriteCell(caller, row, column, [&] { m_model->SetText(row, column, text); });
    });
}

QString CReportCtrl::GetCellText(int row, int column) const
{
    return OnUi(QString(), [&](Caller) {
        if (!m_model->IsRow(row) || !m_model->IsColumn(column))
            return QString();
        return m_model->Row(row).texts.GetString(column);
    });
}

QString CReportCtrl::FormatCellNumber(double value, int decimals)
{
    // A negative decimals uses %f and then drops trailing zeros and the point. 2.500000 becomes
    // 2.5, and 100.000000 becomes 100, because the point stops the first loop before it reaches
    // the zeros in 100.
    if (decimals >= 0)
        return FormatText("%.*f", decimals, value);
    QString text = FormatText("%f", value);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char('0'))
        --end;
    while (end > 0 && text.at(end - 1) == QLatin1Char('.'))
        --end;
    text.truncate(end);
    return text;
}

bool CReportCtrl::SetCellNumber(int row, int column, double value, int decimals)
{
    return SetCellText(row, column, FormatCellNumber(value, decimals));
}

bool CReportCtrl::SetCellImage(int row, int column, int image)
{
    return OnUi(false, [&](Caller caller) {
        return DoWriteCell(caller, row, column, [&] { m_model->SetImage(row, column, image); });
    });
}

int CReportCtrl::GetCellImage(int row, int column) const
{
    // Returns -1 off the UI thread or for a bad cell.
    if (RefuseOffThread("GetCellImage") || !m_model->IsRow(row) || !m_model->IsColumn(column))
        return -1;
    return m_model->Image(row, column);
}

// ---- Removing and moving rows

bool CReportCtrl::RemoveRow(int row, bool selectFollowing)
{
    if (RefuseOffThread("RemoveRow") || !m_model->IsRow(row))
        return false;
    // An open edit is committed unless it is on the row being removed, which is cancelled.
    if (IsEditActive())
        CloseEditor(m_nEditRow != row);
    if (!m_model->IsRow(row))
        return false;
    // The following row is added to the selection; the rows already selected stay selected.
    if (selectFollowing && m_model->IsRow(row + 1))
        ApplyRowState(row + 1, ROW_SELECTED);
    const bool focused = CurrentRow() == row;
    m_model->RemoveRowRange(row, row);
    // As for RemoveRows: the focus goes to the row that takes its place.
    if (focused && m_model->StoredRows() > 0)
        SetCurrentRow(std::min(row, m_model->StoredRows() - 1));
    return true;
}

int CReportCtrl::RemoveRows(uint32_t mask)
{
    return OnUi(0, [&](Caller) { return DoRemoveRows(mask); });
}

int CReportCtrl::DoRemoveRows(uint32_t mask)
{
    // Any open edit is cancelled, never committed.
    CloseEditor(false);
    const int rows = m_model->StoredRows();
    if (rows == 0)
        return 0;
    // ROW_ANY removes every row at once, with redrawing off.
    if (mask & ROW_ANY) {
        const RedrawOff redraw(this);
        m_model->RemoveAllRows();
        return rows;
    }
    m_model->Announce();
    const std::vector<char>& selected = SelectedFlags();
    const int current = CurrentRow();
    std::vector<char> remove(static_cast<size_t>(rows), 0);
    for (int r = 0; r < rows; ++r)
        remove[static_cast<size_t>(r)] = RowMatches(StateOf(r, selected, current), mask) ? 1 : 0;
    return RemoveFlagged(remove);
}

int CReportCtrl::RemoveRowsAt(const std::vector<int>& rows)
{
    if (RefuseOffThread("RemoveRowsAt"))
        return 0;
    CloseEditor(false);
    const int stored = m_model->StoredRows();
    std::vector<char> remove(static_cast<size_t>(stored), 0);
    // Indices out of range are ignored, and a duplicate only sets the same flag again.
    for (const int r : rows)
        if (r >= 0 && r < stored)
            remove[static_cast<size_t>(r)] = 1;
    return RemoveFlagged(remove);
}

int CReportCtrl::RemoveFlagged(const std::vector<char>& remove)
{
    m_model->Announce();
    // Rows past the end of remove count as kept.
    const int rows = std::min(m_model->StoredRows(), static_cast<int>(remove.size()));
    const std::vector<char>& selected = SelectedFlags();
    const int current = CurrentRow();
    std::vector<char> keptSelected;
    keptSelected.reserve(static_cast<size_t>(m_model->StoredRows()));
    int removed = 0;
    int keptBeforeCurrent = 0;
    // keptSelected lists the selection of the surviving rows in their new order. keptBeforeCurrent
    // becomes the current row's new index: with row 1 removed and current 3, it is 2.
    for (int r = 0; r < m_model->StoredRows(); ++r) {
        if (r < rows && remove[static_cast<size_t>(r)]) {
            ++removed;
        } else {
            keptSelected.push_back(selected[static_cast<size_t>(r)]);
            if (r < current)
                ++keptBeforeCurrent;
        }
    }
    if (removed == 0)
        return 0;
    const RedrawOff redraw(this);
    if (removed == m_model->StoredRows()) {
        m_model->RemoveAllRows();
        return removed;
    }
    // A removal in many places resets the model: the selection is put back.
    // A removed focused row leaves the focus on the row that takes its place
    // (the last row when none follows).
    const int kept = static_cast<int>(keptSelected.size());
    if (m_model->RemoveFlaggedRows(remove))
        SelectFlagged(keptSelected);
    // A removed current row hands focus to the row that follows it, or else to the new last row.
    // With rows 0–4, rows 3 and 4 removed and current 4, this gives min(3, 2) = 2.
    if (current >= 0)
        SetCurrentRow(std::min(keptBeforeCurrent, kept - 1));
    return removed;
}

// order[k] is the old offset from first of the row that lands at first + k. The selection flags
// are moved the same way, so first plus order.size() must stay within the stored rows.
void CReportCtrl::PermuteRows(int first, const std::vector<int>& order)
{
    m_model->Announce();
    std::vector<char> selected = SelectedFlags();
    std::vector<char> moved(selected);
    for (size_t k = 0; k < order.size(); ++k)
        moved[static_cast<size_t>(first) + k] = selected[static_cast<size_t>(first + order[k])];
    // The current row is a persistent index and follows its row by itself.
    selectionModel()->clearSelection();
    m_model->Permute(first, order);
    SelectFlagged(moved);
}

int CReportCtrl::RelocateRow(int row, int target)
{
    if (RefuseOffThread("RelocateRow") || !m_model->IsRow(row))
        return -1;
    CloseEditor(true);
    const int rows = m_model->StoredRows();
    if (!m_model->IsRow(row))
        return -1;
    // The clamp makes RowToTop's -1 the first row and RowToBottom's large value the last row.
    target = std::clamp(target, 0, rows - 1);
    if (target == row)
        return target;
    const int first = std::min(row, target);
    const int last = std::max(row, target);
    std::vector<int> order;
    order.reserve(static_cast<size_t>(last - first + 1));
    // This is a rotation. For row 5 and target 2, order is {3, 0, 1, 2}: old row 5 lands at 2 and
    // old rows 2–4 move down by one. For row 2 and target 5, order is {1, 2, 3, 0}.
    if (target < row) {
        order.push_back(row - first);
        for (int k = 0; k < row - first; ++k)
            order.push_back(k);
    } else {
        for (int k = 1; k <= last - first; ++k)
            order.push_back(k);
        order.push_back(0);
    }
    PermuteRows(first, order);
    return target;
}

int CReportCtrl::ShiftRow(int row, int delta)
{
    // The sum is taken in long long, so a large delta cannot overflow int before the clamp.
    const long long target = static_cast<long long>(row) + delta;
    return RelocateRow(row, static_cast<int>(std::clamp<long long>(target, INT32_MIN, INT32_MAX)));
}

int CReportCtrl::RowToTop(int row)
{
    return RelocateRow(row, -1);
}

int CReportCtrl::RowToBottom(int row)
{
    return RelocateRow(row, 2147483647);
}

// ---- Colours

void CReportCtrl::PaintCellText(int row, int column, COLORREF colour, bool redraw)
{
    OnUi([&](Caller) { DoPaintCell(row, column, colour, redraw, true); });
}

void CReportCtrl::PaintCellBack(int row, int column, COLORREF colour, bool redraw)
{
    OnUi([&](Caller) { DoPaintCell(row, column, colour, redraw, false); });
}

void CReportCtrl::DoPaintCell(int row, int column, COLORREF colour, bool redraw, bool text)
{
    // kSystemColor stands for the window text colour or the window colour, depending on which
    // colour is set.
    if (colour == kSystemColor)
        colour = text ? kWindowTextColor : kWindowColor;
    const int rows = m_model->StoredRows();
    const int columns = m_model->Columns();
    // A row or column that is out of range stands for all rows or all columns. Columns beyond a
    // row's colour vector are skipped.
    const bool oneRow = m_model->IsRow(row);
    const bool oneColumn = m_model->IsColumn(column);
    const int r0 = oneRow ? row : 0;
    const int r1 = oneRow ? row : rows - 1;
    const int c0 = oneColumn ? column : 0;
    const int c1 = oneColumn ? column : columns - 1;
    for (int r = r0; r <= r1; ++r) {
        auto& colours = text ? m_model->Row(r).info->m_aTextColors : m_model->Row(r).info->m_aBackColors;
        for (int c = c0; c <= c1 && static_cast<size_t>(c) < colours.size(); ++c)
            colours[static_cast<size_t>(c)] = colour;
    }
    // The model is told only when a single row changed; wider changes rely on the redraw flag.
    if (r0 == r1)
        m_model->CellsChanged(r0, c0, r1, c1);
    if (redraw)
        viewport()->update();
}

COLORREF CReportCtrl::GetCellTextColor(int row, int column) const
{
    // Returns kSystemColor off the UI thread or for a bad cell.
    if (RefuseOffThread("GetCellTextColor") || !m_model->IsRow(row) || !m_model->IsColumn(column))
        return kSystemColor;
    return m_model->Row(row).info->m_aTextColors[static_cast<size_t>(column)];
}

COLORREF CReportCtrl::GetCellBackColor(int row, int column) const
{
    if (RefuseOffThread("GetCellBackColor") || !m_model->IsRow(row) || !m_model->IsColumn(column))
        return kSystemColor;
    return m_model->Row(row).info->m_aBackColors[static_cast<size_t>(column)];
}
