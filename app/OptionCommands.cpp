// The Options command and the output summary in pane 2 of the status bar.
#include "CKovaDlg.h"

#include "COption.h"
#include "MainStatusBar.h"
#include "Settings.h"

#include <QPointer>

void CKovaDlg::OnOptions()
{
    COption dialog(this);
    dialog.exec();
    // Whatever the result: a reset has changed the values even on Cancel.
    ShowOutputSummary();
}

void CKovaDlg::ShowOutputSummary()
{
    const QString text = OutputSummaryText();
    m_pStatusBar->SetPaneText(2, text);
    m_pStatusBar->SetPaneToolTip(2, text);
}

void CKovaDlg::ConnectOutputSummary()
{
    // The settings' refresh (a reset in the options dialog) reaches this
    // window while it lives.
    SetOutputSummaryHook([window = QPointer<CKovaDlg>(this)] {
        if (window) {
            window->ShowOutputSummary();
        }
    });
    ShowOutputSummary();
}
