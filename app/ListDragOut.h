// Dragging the selected rows of the file list out to other applications: the
// files as text/uri-list plus our own type, copy only, started from the
// mouse move that passes the drag distance after a press on a selected row.
#pragma once

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class CReportCtrl;
class QDrag;
class QMimeData;
struct CAudioFileInfo;

class ListDragOut : public QObject
{
    Q_OBJECT

public:
    // What was dragged: each file's record and path as they were when the
    // drag began (the rows may move or go while the drag runs).
    using DragEnded =
        std::function<void(const std::vector<const CAudioFileInfo*>& records, const QStringList& paths)>;

    // Watches pList's viewport; a child of pList, so it goes with the list.
    // ended runs after every drag that started.
    ListDragOut(CReportCtrl* pList, DragEnded ended);
    ~ListDragOut() override;

    // The data a drag of these files carries.
    static std::unique_ptr<QMimeData> MakeData(const QStringList& paths);

    // Test seam: while set, a drag is not run but handed to runner (which
    // plays the target) with its data and the actions it allows.
    using Runner = std::function<void(const QMimeData& data, Qt::DropActions allowed)>;
    static void SetRunner(Runner runner);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void StartDrag();

    CReportCtrl* m_pList;
    QObject* m_pViewport;
    DragEnded m_ended;
    // A left press on the list that may still turn into a drag.
    bool m_bArmed = false;
    QPoint m_pressPos;
};
