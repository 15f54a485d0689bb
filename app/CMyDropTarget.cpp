// Drops of desktop files and folders onto the file list.
#include "CMyDropTarget.h"

#include "CReportCtrl.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

CMyDropTarget::CMyDropTarget(CReportCtrl* pList)
    : QObject(pList), m_pList(pList), m_pViewport(pList->viewport())
{
    // Only the viewport takes drops: the view's own drop handling would
    // refuse foreign data, and a drop is possible only over the list.
    QWidget* pViewport = m_pList->viewport();
    // Without setAcceptDrops on the viewport, Qt sends it no DragEnter, DragMove or Drop events,
    // so the filter installed next would never see a drag.
    pViewport->setAcceptDrops(true);
    pViewport->installEventFilter(this);
}

CMyDropTarget::~CMyDropTarget() = default;

void CMyDropTarget::SetMayDrop(std::function<bool()> mayDrop)
{
    m_mayDrop = std::move(mayDrop);
}

bool CMyDropTarget::IsAcceptableData(const QMimeData* pData)
{
    // A drag out of our own list is refused by its MIME type even when it also carries local file
    // URLs. Null data is refused too.
    if (pData == nullptr || pData->hasFormat(QLatin1String(kOwnDragMimeType))) {
        return false;
    }
    const QList<QUrl> urls = pData->urls();
    // One local URL is enough to accept. With one file URL and one http URL, the drop is accepted
    // and LocalPaths returns just the file's path.
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

QStringList CMyDropTarget::LocalPaths(const QMimeData* pData)
{
    QStringList paths;
    for (const QUrl& url : pData->urls()) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    return paths;
}

bool CMyDropTarget::Accepts(const QDropEvent* pEvent) const
{
    // A drag that started in our own list (the list or any widget inside it).
    for (const QObject* pSource = pEvent->source(); pSource != nullptr; pSource = pSource->parent()) {
        if (pSource == m_pList) {
            return false;
        }
    }
    if (!IsAcceptableData(pEvent->mimeData())) {
        return false;
    }
    // The callback is asked last, after the cheaper checks have passed.
    return !m_mayDrop || m_mayDrop();
}

bool CMyDropTarget::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched != m_pViewport) {
        return QObject::eventFilter(pWatched, pEvent);
    }
    switch (pEvent->type()) {
    case QEvent::DragEnter:
    // Enter and move both re-check, so a load that starts mid-drag turns the cursor to refusal.
    // Accepting DragEnter is what lets Qt send later moves and the drop. Returning true keeps the
    // list's own drag handling out.
    case QEvent::DragMove: {
        auto* pMove = static_cast<QDragMoveEvent*>(pEvent);
        if (Accepts(pMove)) {
            pMove->setDropAction(Qt::CopyAction);
            pMove->accept();
        } else {
            pMove->setDropAction(Qt::IgnoreAction);
            pMove->ignore();
        }
        return true;
    }
    // Leave is taken as well, so the view sees none of a drag's events.
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop: {
        auto* pDrop = static_cast<QDropEvent*>(pEvent);
        // The drop checks again, since the state may have changed after the last move.
        if (!Accepts(pDrop)) {
            pDrop->setDropAction(Qt::IgnoreAction);
            pDrop->ignore();
            return true;
        }
        pDrop->setDropAction(Qt::CopyAction);
        pDrop->accept();
        // The drop is accepted before the signal, so the source learns of the copy whatever the
        // receiver does.
        emit FilesDropped(LocalPaths(pDrop->mimeData()));
        return true;
    }
    default:
        return QObject::eventFilter(pWatched, pEvent);
    }
}
