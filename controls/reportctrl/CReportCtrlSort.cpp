// The file list control: header clicks, sorting and the zebra colours.
#include "AppEvents.h"
#include "AudioFileInfo.h"
#include "CReportCtrl.h"
#include "FlagRaised.h"
#include "RedrawOff.h"
#include "ReportHeaderView.h"
#include "ReportListBusy.h"
#include "ReportListModel.h"
#include "ReportSort.h"

#include <algorithm>

void CReportCtrl::HeaderClicked(int column)
{
    if (RefuseOffThread("HeaderClicked"))
        return;
    // The sort keys change before the checks, so a click outside the header or on a header that is
    // not clickable still updates them without sorting.
    m_aSortKeys = KeysAfterHeaderClick(m_aSortKeys, column);
    CloseEditor(true);
    if (column >= 0 && column < m_header->count() && m_header->sectionsClickable())
        DoSortRange(Caller::User, 0, m_model->StoredRows() - 1, true);
}

void CReportCtrl::SortRange(int first, int last, bool highlightSortColumn)
{
    OnUi([&](Caller caller) { DoSortRange(caller, first, last, highlightSortColumn); });
}

void CReportCtrl::DoSortRange(Caller caller, int first, int last, bool highlight)
{
    // The busy flag is lowered after redrawing is back on.
    const FlagRaised busy(g_bListBusy);
    const RedrawOff redraw(this);
    if (caller == Caller::User)
        CloseEditor(true);
    // With no keys, the sort uses column 0 with bAscending set.
    if (m_aSortKeys.empty())
        m_aSortKeys.push_back(ColumnSortInfo{0, 1});
    const ColumnSortInfo primary = m_aSortKeys.front();

    const int rows = m_model->StoredRows();
    // With fewer than two rows, or a range out of bounds, nothing moves, but the sorted event and
    // the colour repaint still happen.
    if (first < last && first >= 0 && last < rows) {
        const std::vector<int> order = SortedRowOrder(*m_model, first, last, m_aSortKeys);
        // A sort the loader drives cancels an edit whose row moves.
        if (IsEditActive() && m_nEditRow >= first && m_nEditRow <= last) {
            // Finds where the edited row lands in the new order, and cancels the edit only when
            // that place differs from its old one.
            const auto it = std::find(order.begin(), order.end(), m_nEditRow - first);
            if (first + static_cast<int>(it - order.begin()) != m_nEditRow)
                CloseEditor(false);
        }
        PermuteRows(first, order);
    }

    PostAppEvent(m_pOwner.data(),
                 new AppEvent(WM_LIST_SORTED, primary.nColumn, primary.bAscending != 0 ? 1 : 0));
    DoRepaintRowColors(highlight);
}

void CReportCtrl::RepaintRowColors(bool highlightSortColumn)
{
    OnUi([&](Caller) { DoRepaintRowColors(highlightSortColumn); });
}

// Backgrounds depend on row index, with unusable rows in their own colour and even and odd rows
// alternating. A sort therefore has to repaint them, and the highlighted sort column gets its own
// shade.
void CReportCtrl::DoRepaintRowColors(bool highlight)
{
    const RedrawOff redraw(this);
    const int sortColumn = m_aSortKeys.empty() ? 0 : m_aSortKeys.front().nColumn;
    const int rows = m_model->StoredRows();
    for (int r = 0; r < rows; ++r) {
        ReportRowInfo& info = *m_model->Row(r).info;
        const bool unusable = info.m_pOwnerData && info.m_pOwnerData->m_bUnusable != 0;
        const bool odd = (r & 1) != 0;
        const COLORREF rowColour = unusable ? kUnusableRowColor : (odd ? kOddRowColor : kEvenRowColor);
        std::fill(info.m_aBackColors.begin(), info.m_aBackColors.end(), rowColour);
        if (!unusable && highlight && sortColumn >= 0 &&
            static_cast<size_t>(sortColumn) < info.m_aBackColors.size())
            info.m_aBackColors[static_cast<size_t>(sortColumn)] =
                odd ? kOddSortColumnColor : kEvenSortColumnColor;
    }
}
