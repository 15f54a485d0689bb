// The list commands that act on the files behind the rows: open, show the
// folder, rename, delete and properties.
#include "CKovaDlg.h"

void CKovaDlg::OnListOpen() {}
void CKovaDlg::OnListOpenFolder() {}
void CKovaDlg::OnListRename() {}
void CKovaDlg::OnListDeleteFiles() {}
void CKovaDlg::OnListProperties() {}
