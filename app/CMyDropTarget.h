// Drops of desktop files and folders onto the file list: an event filter on
// the list's viewport that accepts local file URLs only and hands their paths
// on. It does no file work itself.
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class CReportCtrl;
class QMimeData;

class CMyDropTarget : public QObject
{
    Q_OBJECT

public:
    // The MIME type every drag out of our own file list carries.
    static constexpr const char* kOwnDragMimeType = "application/x-E2147C3A-5B9F-4d06-9A21-C8F0D35E6A94";

    // Installs itself on pList's viewport (which then accepts drops); a child
    // of pList, so it goes with the list.
    explicit CMyDropTarget(CReportCtrl* pList);
    ~CMyDropTarget() override;

    // Asked on every drag and drop: false (while a load runs) refuses them.
    // Unset, drops are always allowed.
    void SetMayDrop(std::function<bool()> mayDrop);

    // Whether data carries at least one local file URL and not our own type.
    static bool IsAcceptableData(const QMimeData* pData);
    // The local file paths of data, in the order the source lists them.
    static QStringList LocalPaths(const QMimeData* pData);

signals:
    // One drop's paths, in order. Emitted from the drop event; the receiver
    // only queues them.
    void FilesDropped(QStringList paths);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    // Whether the drag of pEvent may end on the list now.
    bool Accepts(const class QDropEvent* pEvent) const;

    CReportCtrl* m_pList;
    // Kept from the start: the filter also sees the viewport's last events
    // while the list is being destroyed, when the list must not be asked.
    QObject* m_pViewport;
    std::function<bool()> m_mayDrop;
};
