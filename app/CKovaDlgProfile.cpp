// The main window's saved layout in the application profile: the file list's
// columns and sort keys and whether the folder tree is shown ("FileList").
#include "CKovaDlg.h"

#include "AppProfile.h"
#include "CReportCtrl.h"
#include "CSSplitter.h"
#include "ListColumns.h"
#include "ReportLayoutBlocks.h"

namespace {

const QString kColumn = QStringLiteral("Column");
const QString kSortEx = QStringLiteral("SortEx");
const QString kShowLeftTree = QStringLiteral("ShowLeftTree");

} // namespace

void CKovaDlg::RestoreListLayout()
{
    // A block that is missing, short or out of range gives the defaults for
    // what it lacks (ReadColumnBlock and ReadSortBlock check every record).
    m_pList->InsertListColumns(
        ReadColumnBlock(AppProfile::ReadBinary(FileListSection(), kColumn), DefaultListColumnWidths()));
    m_pList->m_aSortKeys = ReadSortBlock(AppProfile::ReadBinary(FileListSection(), kSortEx), COL_COUNT);
    const ColumnSortInfo primary = m_pList->m_aSortKeys.front();
    OnListSorted(primary.nColumn, primary.bAscending != 0);
}

void CKovaDlg::RestoreTreeShown()
{
    // Missing or empty: shown.
    const QByteArray stored = AppProfile::ReadBinary(FileListSection(), kShowLeftTree);
    if (!stored.isEmpty() && stored.at(0) == 0)
        m_pSplitter->HideFirstPane();
    else
        m_pSplitter->ShowFirstPane();
}

bool CKovaDlg::SaveLayout()
{
    const char shown = m_pSplitter->IsFirstPaneShown() ? 1 : 0;
    bool ok = AppProfile::WriteBinary(FileListSection(), kColumn, BuildColumnBlock(m_pList->ColumnLayout()));
    ok = AppProfile::WriteBinary(FileListSection(), kSortEx, BuildSortBlock(m_pList->m_aSortKeys)) && ok;
    ok = AppProfile::WriteBinary(FileListSection(), kShowLeftTree, QByteArray(1, shown)) && ok;
    return ok;
}
