// Dragging rows out of the file list. The drag starts inside the handling of
// a real mouse move (Wayland accepts a drag only then). The moves after a
// press on a selected row are kept from the list, so a drag never also
// changes the selection.
#include "ListDragOut.h"

#include "AudioFileInfo.h"
#include "CMyDropTarget.h"
#include "CReportCtrl.h"
#include "ListColumns.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

namespace {

ListDragOut::Runner& TestRunner()
{
    static ListDragOut::Runner runner;
    return runner;
}

} // namespace

ListDragOut::ListDragOut(CReportCtrl* pList, DragEnded ended)
    : QObject(pList), m_pList(pList), m_pViewport(pList->viewport()), m_ended(std::move(ended))
{
    m_pViewport->installEventFilter(this);
}

ListDragOut::~ListDragOut() = default;

std::unique_ptr<QMimeData> ListDragOut::MakeData(const QStringList& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    // Marks the drag as ours: the list refuses it as a drop.
    data->setData(QString::fromLatin1(CMyDropTarget::kOwnDragMimeType), QByteArray(1, '\0'));
    return data;
}

void ListDragOut::SetRunner(Runner runner)
{
    TestRunner() = std::move(runner);
}

bool ListDragOut::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched != m_pViewport)
        return false;
    switch (pEvent->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<const QMouseEvent*>(pEvent);
        m_bArmed = mouse->button() == Qt::LeftButton;
        m_pressPos = mouse->position().toPoint();
        return false;
    }
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        m_bArmed = false;
        return false;
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<const QMouseEvent*>(pEvent);
        if (!m_bArmed)
            return false;
        // Only a press that left its row selected may drag; any other press
        // is the list's own (a selection dragged open, say).
        const QModelIndex hit = m_pList->indexAt(m_pressPos);
        if (!(mouse->buttons() & Qt::LeftButton) || !hit.isValid() ||
            !(m_pList->QueryRowState(hit.row()) & ROW_SELECTED)) {
            m_bArmed = false;
            return false;
        }
        // Until the drag starts the list sees no move either: it would
        // select the rows under the way instead.
        if ((mouse->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return true;
        m_bArmed = false;
        StartDrag();
        return true;
    }
    default:
        return false;
    }
}

void ListDragOut::StartDrag()
{
    // A press on the selected, focused row opens its name for editing; the
    // drag that follows is not a rename, so that edit ends unsaved.
    if (m_pList->IsEditActive())
        m_pList->CloseEditor(false);

    std::vector<const CAudioFileInfo*> records;
    QStringList paths;
    for (int row = m_pList->NextRowIn(ROW_SELECTED, -1); row >= 0;
         row = m_pList->NextRowIn(ROW_SELECTED, row)) {
        const CAudioFileInfo* record = m_pList->GetRowOwnerData(row);
        // A name that is not the file's real name is never handed out.
        if (!record || !record->MayTouchOnDisk())
            continue;
        records.push_back(record);
        paths << m_pList->GetCellText(row, COL_PATH) + m_pList->GetCellText(row, COL_NAME);
    }
    if (paths.isEmpty())
        return;

    const QPointer<ListDragOut> self(this);
    QPointer<QDrag> drag = new QDrag(m_pList);
    drag->setMimeData(MakeData(paths).release());
    // Copy only: the files stay where they are listed.
    constexpr Qt::DropActions allowed = Qt::CopyAction;
    if (const Runner& runner = TestRunner())
        runner(*drag->mimeData(), allowed);
    else
        drag->exec(allowed, Qt::CopyAction);
    if (drag)
        drag->deleteLater();
    // Whatever the target reported, it may have moved files away.
    if (self && m_ended)
        m_ended(records, paths);
}
