// The list commands that select, move and remove rows, and dropping rows
// with their records from the list and its totals.
#include "AudioFileInfo.h"
#include "CKovaDlg.h"
#include "CReportCtrl.h"
#include "ListColumns.h"
#include "ListEditBracket.h"

#include <algorithm>

QString CKovaDlg::RowPath(int row) const
{
    return m_pList->GetCellText(row, COL_PATH) + m_pList->GetCellText(row, COL_NAME);
}

int CKovaDlg::RowOfRecord(const CAudioFileInfo* record) const
{
    if (!record)
        return -1;
    const int rows = m_pList->GetItemCount();
    for (int row = 0; row < rows; ++row)
        if (m_pList->GetRowOwnerData(row) == record)
            return row;
    return -1;
}

int CKovaDlg::DropRows(std::vector<int> rows)
{
    const ListEditBracket bracket(*this);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int dropped = 0;
    // From the back, so the indexes still to come stay valid.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const CAudioFileInfo* record = m_pList->GetRowOwnerData(*it);
        if (!record)
            continue;
        m_totals.Subtract(1, record->m_dSizeMB, record->m_dDuration);
        m_pList->RemoveRow(*it, false);
        ++dropped;
    }
    RefreshListSummary();
    return dropped;
}

void CKovaDlg::OnListSelectAll() {}
void CKovaDlg::OnListSelectNone() {}
void CKovaDlg::OnListReverseSelect() {}
void CKovaDlg::OnListSelectNext() {}
void CKovaDlg::OnListMoveUp() {}
void CKovaDlg::OnListMoveDown() {}
void CKovaDlg::OnListMoveToTop() {}
void CKovaDlg::OnListMoveToBottom() {}
void CKovaDlg::OnListRemoveSelected() {}
void CKovaDlg::OnListRemoveDead() {}
void CKovaDlg::OnListRemoveDuplicates() {}
void CKovaDlg::OnListRemoveAll() {}
