// The main window's close handling: every way out (close button, Alt+F4,
// Exit, logging out) saves Config.ini and the layout, then ends the process
// at once with status 1. A second close request meanwhile is ignored.
#include "CKovaDlg.h"

#include "CFileTreeCtrl.h"
#include "CKovaApp.h"
#include "CReportCtrl.h"
#include "CSSplitter.h"
#include "LoaderRun.h"
#include "MessageBox.h"
#include "Settings.h"
#include "WorkerThread.h"

#include <unistd.h>

namespace {

CKovaDlg::ExitFunction& ExitHook()
{
    static CKovaDlg::ExitFunction exit;
    return exit;
}

} // namespace

void CKovaDlg::SetExitFunction(ExitFunction exit)
{
    ExitHook() = std::move(exit);
}

void CKovaDlg::OnClose()
{
    if (m_bClosing)
        return;
    m_bClosing = true;
    // A load goes no further; the process ends before its thread could.
    AbandonLoader(false);
    SaveEverything();
    CKovaApp::StopServices();
    hide();
    // The join's rings and the decoder handles are left to the process's end:
    // a loader or a stopping join may still use them.
    if (ExitHook())
        ExitHook()(1);
    else
        ::_exit(1);
}

bool CKovaDlg::SaveEverything()
{
    // Each step reports its own failure; the others still run.
    bool ok = SaveSettings(m_pTree->GetSelectedPath()) != 0;
    ok = SaveWindowPlacement() && ok;
    const bool profileOk = SaveLayout() && m_pSplitter->SavePosition();
    if (!profileOk)
        MessageBox::Show(isVisible() ? this : nullptr, QStringLiteral("Fail to Save!"));
    return ok && profileOk;
}

CKovaDlg::~CKovaDlg()
{
    // Nothing may reach the window while its children go; a loader thread
    // still running gives up its calls to the window and the list and ends.
    m_bClosing = true;
    AbandonLoader(true);
    if (m_pTree)
        m_pTree->disconnect(this);
    if (m_pList && m_pList->selectionModel())
        m_pList->selectionModel()->disconnect(this);
}
