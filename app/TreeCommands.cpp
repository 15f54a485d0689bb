// The folder tree's commands, forwarded to the tree with its selected
// folder, and showing or hiding the tree.
#include "CKovaDlg.h"

#include "CFileTreeCtrl.h"
#include "CSSplitter.h"

void CKovaDlg::OnTreeRefresh()
{
    m_pTree->Refresh();
}

void CKovaDlg::OnTreeGoUp()
{
    m_pTree->GoUp();
}

void CKovaDlg::OnTreeGoBack()
{
    m_pTree->GoBack();
}

void CKovaDlg::OnTreeGoForward()
{
    m_pTree->GoForward();
}

void CKovaDlg::OnTreeExpand()
{
    m_pTree->ExpandAll(m_pTree->GetSelectedItem());
}

void CKovaDlg::OnTreeOpen()
{
    m_pTree->OpenItem(m_pTree->GetSelectedItem());
}

void CKovaDlg::OnTreeCreateFolder()
{
    // An empty name: the tree proposes one.
    m_pTree->CreateFolder(m_pTree->GetSelectedItem());
}

void CKovaDlg::OnTreeRename()
{
    m_pTree->RenameItem(m_pTree->GetSelectedItem());
}

void CKovaDlg::OnTreeDelete()
{
    m_pTree->RemoveFromDisk(m_pTree->GetSelectedItem());
}

void CKovaDlg::OnTreeProperties()
{
    m_pTree->ShowProperties(m_pTree->GetSelectedItem());
}

void CKovaDlg::OnToggleTree()
{
    if (m_pSplitter->IsFirstPaneShown())
        m_pSplitter->HideFirstPane();
    else
        m_pSplitter->ShowFirstPane();
    UpdateCommands();
}
