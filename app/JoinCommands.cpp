// Join and Join Selected: the list's rows become one task that the modal
// progress window runs.
#include "CKovaDlg.h"

void CKovaDlg::OnJoin()
{
}

void CKovaDlg::OnJoinSelected()
{
}
