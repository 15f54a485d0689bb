// Helpers the main window's tests share: the list's texts, the totals
// check, and answering a message box from inside its own event loop.
#pragma once

#include "CKovaDlg.h"
#include "CReportCtrl.h"
#include "MainStatusBar.h"
#include "StatusSummary.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace WindowTest {

// The texts of one column, row by row.
inline QStringList Column(const CReportCtrl* list, int column)
{
    QStringList texts;
    for (int row = 0; row < list->GetItemCount(); ++row)
        texts << list->GetCellText(row, column);
    return texts;
}

// Whether every row has a record and the status pane counts them all.
inline bool ListAndTotalsAgree(CKovaDlg& window)
{
    CReportCtrl* list = window.List();
    for (int row = 0; row < list->GetItemCount(); ++row)
        if (!list->GetRowOwnerData(row))
            return false;
    return window.Totals().nFileCount == list->GetItemCount() &&
           window.StatusBar()->PaneText(0) == ListSummaryText(window.Totals());
}

// Runs action once from inside the event loop as soon as a message box is
// open (the box runs its own loop, which a test cannot wait beside).
inline void WhenBoxOpens(QObject* context, std::function<void(QMessageBox*)> action)
{
    auto* timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, context, [timer, action = std::move(action)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        action(box);
    });
    timer->start();
}

} // namespace WindowTest
