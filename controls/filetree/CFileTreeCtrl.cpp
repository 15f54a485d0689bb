// The folder tree: construction, options, and the plain questions about
// items and paths. Building items is in CFileTreeCtrlItems.cpp, rebuilding
// and filling in CFileTreeCtrlRefresh.cpp, walking to a path and the history
// in CFileTreeCtrlHistory.cpp, the commands and keys in
// CFileTreeCtrlCommands.cpp.
#include "CFileTreeCtrl.h"

#include "FileTreeAsync.h"
#include "FileTreeDelegate.h"
#include "FileTreePaths.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

// One column with no header, one selected item at a time, and no edit triggers, so a label can be
// edited only when code starts the edit.
CFileTreeCtrl::CFileTreeCtrl(QWidget* parent)
    : QTreeWidget(parent), m_pAsync(std::make_unique<FileTreeAsync>(this))
{
    setColumnCount(1);
    setHeaderHidden(true);
    // With uniform row heights the view does not measure each row, which keeps large folders quick
    // to lay out.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAnimated(false);
    setExpandsOnDoubleClick(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Parented to the tree, so the tree deletes it.
    m_pDelegate = new FileTreeDelegate(this);
    setItemDelegate(m_pDelegate);
    // The compressed and encrypted colours are fixed: draw them on a light
    // palette of the tree's own so they keep their contrast on dark themes.
    QPalette light = palette();
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::AlternateBase, QColor(245, 245, 245));
    light.setColor(QPalette::Text, Qt::black);
    setPalette(light);
    connect(this, &QTreeWidget::itemExpanded, this, &CFileTreeCtrl::OnItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &CFileTreeCtrl::OnItemCollapsed);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &CFileTreeCtrl::OnSelectionChanged);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &CFileTreeCtrl::OnItemDoubleClicked);
}

CFileTreeCtrl::~CFileTreeCtrl()
{
    // No handler runs while the items go; workers still listing drop their
    // results.
    blockSignals(true);
    m_pAsync.reset();
    // Pending fills hold persistent indexes into the items that are about to be cleared.
    m_mapPending.clear();
    m_bRebuilding = true;
    clear();
}

// Both setters rebuild at once through Refresh; SetFilePatterns does not, so new patterns apply
// only at the next rebuild.
void CFileTreeCtrl::SetShowFiles(bool bShow)
{
    m_filter.bShowFiles = bShow;
    Refresh();
}

void CFileTreeCtrl::SetFileHideMask(quint32 nMask)
{
    m_filter.nFileHideMask = nMask;
    Refresh();
}

// No rebuild is needed: the viewport is only repainted.
void CFileTreeCtrl::SetCompressedColour(const QColor& colour, bool bShow)
{
    m_crCompressed = colour;
    m_bShowCompressed = bShow;
    viewport()->update();
}

// The cache is created on the first call; later calls only rebuild the tree.
void CFileTreeCtrl::SetSystemImageList()
{
    if (!m_pImageList) {
        m_pImageList = std::make_unique<CSystemImageList>();
    }
    Refresh();
}

QTreeWidgetItem* CFileTreeCtrl::ItemOf(const QPersistentModelIndex& index) const
{
    return index.isValid() ? itemFromIndex(index) : nullptr;
}

// Top-level folders go under the Desktop item when it exists; otherwise they go straight under the
// tree's invisible root.
QTreeWidgetItem* CFileTreeCtrl::RootParent()
{
    if (QTreeWidgetItem* desktop = DesktopItem()) {
        return desktop;
    }
    return invisibleRootItem();
}

// Only items of FileTreeItem's own type carry info; any other item, or null, gives null, so
// GetItemPath returns an empty string for it.
const CFileTreeCtrlItemInfo* CFileTreeCtrl::ItemInfo(const QTreeWidgetItem* pItem)
{
    const FileTreeItem* item =
        pItem && pItem->type() == FileTreeItem::kItemType ? static_cast<const FileTreeItem*>(pItem) : nullptr;
    return item ? &item->Info() : nullptr;
}

// The current item can be unselected, and then there is no selected item.
QTreeWidgetItem* CFileTreeCtrl::GetSelectedItem() const
{
    QTreeWidgetItem* item = currentItem();
    return item && item->isSelected() ? item : nullptr;
}

QString CFileTreeCtrl::GetItemPath(QTreeWidgetItem* pItem) const
{
    const CFileTreeCtrlItemInfo* info = ItemInfo(pItem);
    return info ? info->m_strPath : QString();
}

// Reads the widgets directly, so it is the form meant for the UI thread; GetSelectedPath is the
// one that can be called from any thread.
QString CFileTreeCtrl::SelectedPathOnUiThread() const
{
    return GetItemPath(GetSelectedItem());
}

// An empty path is never taken as a folder or a file.
bool CFileTreeCtrl::IsFolder(const QString& strPath)
{
    return !strPath.isEmpty() && QFileInfo(strPath).isDir();
}

bool CFileTreeCtrl::IsFile(const QString& strPath)
{
    const QFileInfo info(strPath);
    return !strPath.isEmpty() && info.exists() && !info.isDir();
}

// After CleanFolder the path is compared exactly with "/" and with each volume's mount point, so a
// folder below a mount point is not a root.
bool CFileTreeCtrl::IsDriveRoot(const QString& strPath) const
{
    const QString clean = FileTreePaths::CleanFolder(strPath);
    if (clean == QLatin1String("/")) {
        return true;
    }
    const std::vector<const MountEntry*> volumes = m_mounts.Volumes();
    return std::any_of(volumes.begin(), volumes.end(),
                       [&](const MountEntry* volume) { return volume->strMountPoint == clean; });
}

// Empty and relative paths give false at once; a path on a volume that is not slow is checked
// directly, with no time limit.
bool CFileTreeCtrl::IsFolderWithin(const QString& strPath, int nMilliseconds)
{
    if (strPath.isEmpty() || !QDir::isAbsolutePath(strPath)) {
        return false;
    }
    const QString clean = QDir::cleanPath(strPath);
    if (!MountTable::Read().IsSlowPath(clean)) {
        return IsFolder(clean);
    }
    // The result lives in shared storage held by the worker's lambda, so it stays valid even when
    // the wait ends first and the worker writes to it later.
    auto result = std::make_shared<bool>(false);
    // When the time runs out the answer is false, even though the worker may still finish
    // afterwards.
    if (!FileTreeAsync::RunWithin(nMilliseconds, [result, clean] { *result = IsFolder(clean); })) {
        return false;
    }
    return *result;
}
