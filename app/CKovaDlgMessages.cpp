// The main window's message handlers: the list's sort message and the keys
// and clicks the window takes from the tree and the list before they do.
#include "CKovaDlg.h"

#include "CFileTreeCtrl.h"
#include "CReportCtrl.h"
#include "ReportMessages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <array>

void CKovaDlg::customEvent(QEvent* event)
{
    if (event->type() == AppEventType(WM_LIST_SORTED)) {
        const auto* sorted = static_cast<const AppEvent*>(event);
        OnListSorted(static_cast<int>(sorted->WParam()), sorted->LParam() != 0);
        return;
    }
    if (event->type() == AppEventType(WM_LIST_CELL_EDITED)) {
        const auto* edited = static_cast<const PayloadEvent<std::array<int32_t, 2>>*>(event);
        OnListCellEdited(edited->Payload()[0], edited->Payload()[1]);
        return;
    }
    CResizeDlg::customEvent(event);
}

void CKovaDlg::OnListSorted(int column, bool ascending)
{
    // Header image 1 ascending, 2 descending on the sorted column, 0 elsewhere.
    for (int c = 0; c < m_pList->GetColumnTotal(); ++c)
        m_pList->SetHeaderArrow(c, c == column ? (ascending ? 1 : 2) : 0, false);
}

bool CKovaDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pTree->viewport())
        return FilterTreeClick(event) || CResizeDlg::eventFilter(watched, event);
    if (watched == m_pTree || watched == m_pList)
        return FilterViewKey(watched, event) || CResizeDlg::eventFilter(watched, event);
    return CResizeDlg::eventFilter(watched, event);
}

bool CKovaDlg::FilterViewKey(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || QApplication::focusWidget() != watched)
        return false; // an open editor has the focus and keeps its keys
    const auto* key = static_cast<const QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Unmodified Esc and Enter do nothing in the tree and the list.
        return modifiers == Qt::NoModifier;
    case Qt::Key_Space:
        // Ctrl+Space would deselect the tree's folder.
        return watched == m_pTree && (modifiers & Qt::ControlModifier);
    default:
        return false;
    }
}

bool CKovaDlg::FilterTreeClick(QEvent* event)
{
    // A Ctrl+click on the selected folder would deselect it in a
    // single-selection tree (and leave LastDir empty; the view applies it on
    // the press or, for a selected item, on the release): it is taken as a
    // plain click.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease &&
        event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!(mouse->modifiers() & Qt::ControlModifier))
        return false;
    QTreeWidgetItem* item = m_pTree->itemAt(mouse->position().toPoint());
    if (!item || !item->isSelected())
        return false;
    QMouseEvent plain(mouse->type(), mouse->position(), mouse->scenePosition(), mouse->globalPosition(),
                      mouse->button(), mouse->buttons(), mouse->modifiers() & ~Qt::ControlModifier,
                      mouse->pointingDevice());
    QCoreApplication::sendEvent(m_pTree->viewport(), &plain);
    return true;
}
