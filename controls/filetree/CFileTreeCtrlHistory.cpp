// The folder tree: walking to a path, the selection and its history (back,
// forward, up), and keeping paths right after a rename.
#include "CFileTreeCtrl.h"

#include "FileTreePaths.h"
#include "UpdatesOff.h"

#include <QDir>
#include <QElapsedTimer>
#include <algorithm>

using FileTreePaths::IsAtOrBelow;
using FileTreePaths::NameExists;

// Each selection change lands here and runs the tracking. It returns at once while the tree is
// rebuilt or while m_nSelectionGuard is raised (RemoveFromDisk raises it around deleting an item).
// Otherwise it checks that a plain path still exists, pushes the item left behind onto the back
// stack, and moves the selected image from the previous item to the new one.
void CFileTreeCtrl::OnSelectionChanged()
{
    if (m_bRebuilding || m_nSelectionGuard > 0) {
        return;
    }
    FileTreeItem* now = FileTreeItem::From(GetSelectedItem());
    // m_idxLastSelected is a persistent index, so it follows the item through sibling inserts and
    // removals. It stops resolving once that item is destroyed.
    FileTreeItem* previous = FileTreeItem::From(ItemOf(m_idxLastSelected));
    if (now == previous) {
        return;
    }
    if (now) {
        const CFileTreeCtrlItemInfo& info = now->Info();
        // Special roots, slow items, unusable items and items without a path are never checked.
        // This keeps the UI thread from touching a slow volume.
        const bool special = info.m_nType == TREE_ITEM_DESKTOP || info.m_nType == TREE_ITEM_PROFILE ||
                             info.m_nType == TREE_ITEM_COMPUTER || info.m_nType == TREE_ITEM_NETWORK ||
                             info.m_nType == TREE_ITEM_DRIVE;
        if (!special && !info.m_bSlow && !info.m_bUnusable && !info.m_strPath.isEmpty() &&
            !NameExists(info.m_strPath)) {
            // Returns before m_idxLastSelected and the history are updated. The previous item
            // stays recorded for the selection change that follows.
            RemoveVanished(now); // selects its parent
            return;
        }
    }
    if (previous) {
        ApplyImage(previous, false);
        if (!m_bSuppressHistory) {
            // Once the back stack is over kHistoryLimit, the oldest entry is dropped before the
            // new one is added.
            if (static_cast<int>(m_arrBack.size()) > kHistoryLimit) {
                m_arrBack.pop_front();
            }
            m_arrBack.push_back(KeyOf(previous));
        }
    }
    m_idxLastSelected = now ? QPersistentModelIndex(indexFromItem(now)) : QPersistentModelIndex();
    ApplyImage(now, true);
    emit SelChanged();
}

// An item is keyed by type and path, not by pointer, so an entry still resolves after the item is
// rebuilt. A null or unusable item gives an empty HistoryEntry.
CFileTreeCtrl::HistoryEntry CFileTreeCtrl::KeyOf(QTreeWidgetItem* item) const
{
    const CFileTreeCtrlItemInfo* info = ItemInfo(item);
    if (!info || info->m_bUnusable) {
        return HistoryEntry();
    }
    return HistoryEntry{info->m_nType, info->m_strPath};
}

// No children with an indicator still showing means the folder was never read. A slow item is
// listed by FillItem with a budget clamped to at least 0. A local item is filled by expanding it,
// and the persistent index shows whether it survived. The result is false only when the item
// vanished. A fill that timed out or found nothing still returns true.
bool CFileTreeCtrl::EnsureFilled(FileTreeItem* item, int nBudgetMs)
{
    if (item->childCount() == 0 && HasIndicator(item)) {
        if (item->Info().m_bSlow) {
            // Read on a worker within the time left; the UI thread only waits.
            if (FillItem(item, std::max(0, nBudgetMs)) == FillResult::Gone) {
                return false;
            }
        } else {
            const QPersistentModelIndex index(indexFromItem(item));
            item->setExpanded(true); // fills it
            if (!index.isValid()) {
                return false;
            }
        }
    }
    if (item->childCount() > 0) {
        item->setExpanded(true);
    }
    return true;
}

// Unusable children are skipped in both passes. Example: with children "Docs" and "docs", "docs"
// finds the second child exactly, while "DOCS" finds "Docs", the first case-insensitive match in
// child order.
FileTreeItem* CFileTreeCtrl::FindChildByName(QTreeWidgetItem* parent, const QString& strName, bool bExactOnly)
{
    // Names on Linux file systems differ by case: an exact match wins; a
    // match without regard to case only when there is no exact one.
    for (int i = 0; i < parent->childCount(); ++i) {
        FileTreeItem* child = FileTreeItem::From(parent->child(i));
        if (child && !child->Info().m_bUnusable && child->Info().m_strName == strName) {
            return child;
        }
    }
    if (bExactOnly) {
        return nullptr;
    }
    for (int i = 0; i < parent->childCount(); ++i) {
        FileTreeItem* child = FileTreeItem::From(parent->child(i));
        if (child && !child->Info().m_bUnusable &&
            child->Info().m_strName.compare(strName, Qt::CaseInsensitive) == 0) {
            return child;
        }
    }
    return nullptr;
}

FileTreeItem* CFileTreeCtrl::StartItemFor(const QString& strPath, QString* startPath, int nBudgetMs)
{
    // The Desktop root is filled first because the special items and the volumes sit below it.
    if (FileTreeItem* root = FileTreeItem::From(DesktopItem()); root && root->childCount() == 0) {
        if (!EnsureFilled(root, nBudgetMs)) {
            return nullptr;
        }
    }
    // The special folder that holds the path most closely; the home folder
    // first among equals.
    FileTreeItem* best = nullptr;
    qsizetype bestLength = -1;
    // The longest holding path wins, and the strict > keeps the earlier candidate on a tie.
    // Example: home "/home/u" and desktop "/home/u/Desktop". The path "/home/u/Desktop/a" starts
    // at the desktop, while "/home/u/x" starts at home.
    for (QTreeWidgetItem* candidate : {ProfileItem(), DesktopItem()}) {
        const CFileTreeCtrlItemInfo* info = ItemInfo(candidate);
        if (info && IsAtOrBelow(strPath, info->m_strPath) && info->m_strPath.size() > bestLength) {
            best = FileTreeItem::From(candidate);
            bestLength = info->m_strPath.size();
        }
    }
    if (best) {
        *startPath = best->Info().m_strPath;
        return best;
    }
    // Else the volume that holds it: below the Network for a network volume,
    // else below "Computer" (or wherever the drives are).
    QTreeWidgetItem* parent = nullptr;
    // A network mount is looked for below the Network. Anything else is looked for below
    // "Computer", or below RootParent when there is no Computer item.
    const MountEntry* mount = m_mounts.MountOf(strPath);
    if (mount && mount->bNetwork && NetworkItem()) {
        parent = NetworkItem();
    } else {
        parent = ComputerItem() ? ComputerItem() : RootParent();
    }
    if (FileTreeItem* container = FileTreeItem::From(parent)) {
        if (!EnsureFilled(container, nBudgetMs)) {
            return nullptr;
        }
    }
    // Only drive and network items count here, again by longest path. When none holds the path,
    // null is returned and *startPath is left untouched.
    for (int i = 0; i < parent->childCount(); ++i) {
        FileTreeItem* child = FileTreeItem::From(parent->child(i));
        if (!child ||
            (child->Info().m_nType != TREE_ITEM_DRIVE && child->Info().m_nType != TREE_ITEM_NETWORK)) {
            continue;
        }
        const QString& path = child->Info().m_strPath;
        if (IsAtOrBelow(strPath, path) && path.size() > bestLength) {
            best = child;
            bestLength = path.size();
        }
    }
    if (best) {
        *startPath = best->Info().m_strPath;
    }
    return best;
}

CFileTreeCtrl::WalkResult CFileTreeCtrl::WalkTo(const QString& strPath, int nBudgetMs)
{
    QElapsedTimer clock;
    clock.start();
    QString start;
    FileTreeItem* item = StartItemFor(strPath, &start, nBudgetMs);
    if (!item) {
        return WalkResult();
    }
    // Example: start "/home/u" and path "/home/u/a/b" leave "/a/b", which splits into "a" and "b".
    const QString rest = strPath.mid(start.size());
    const QStringList components = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A clean path has no "." or ".." and a finite number of components, so
    // the walk ends; links along it are entered by name, once each.
    for (const QString& component : components) {
        // One budget covers the whole walk. Example: with a 2000 ms budget and 1500 ms already
        // spent, the next fill gets 500 ms. Past the budget it gets 0.
        const int left = std::max(0, nBudgetMs - static_cast<int>(clock.elapsed()));
        if (!EnsureFilled(item, left)) {
            return WalkResult();
        }
        FileTreeItem* child = FindChildByName(item, component, false);
        if (!child) {
            // The deepest item found is returned, marked incomplete.
            return WalkResult{item, false};
        }
        item = child;
    }
    return WalkResult{item, true};
}

bool CFileTreeCtrl::SelectPath(const QString& strPath, bool bExpand)
{
    if (strPath.isEmpty() || !QDir::isAbsolutePath(strPath)) {
        return false;
    }
    // cleanPath removes ".", ".." and doubled slashes, so WalkTo sees only plain names.
    const QString path = QDir::cleanPath(strPath);
    UpdatesOff updates(this);
    const WalkResult walk = WalkTo(path, kSlowSelectMs);
    if (!walk.pItem) {
        return false;
    }
    // A partial walk still selects the deepest existing ancestor. True comes back only when the
    // walk was complete and the selection stayed on that item.
    setCurrentItem(walk.pItem);
    scrollToItem(walk.pItem);
    if (bExpand) {
        walk.pItem->setExpanded(true);
    }
    return walk.bComplete && GetSelectedItem() == walk.pItem;
}

FileTreeItem* CFileTreeCtrl::Resolve(const HistoryEntry& entry)
{
    if (FileTreeItem* root = FileTreeItem::From(DesktopItem()); root && root->childCount() == 0) {
        EnsureFilled(root, kSlowSelectMs);
    }
    switch (entry.nType) {
    case TREE_ITEM_DESKTOP:
        return FileTreeItem::From(DesktopItem());
    case TREE_ITEM_COMPUTER:
        return FileTreeItem::From(ComputerItem());
    // The Network root has no path. A network volume has a path and falls through to the walk
    // below.
    case TREE_ITEM_NETWORK:
        if (entry.strPath.isEmpty()) {
            return FileTreeItem::From(NetworkItem());
        }
        break;
    case TREE_ITEM_UNTYPED:
        return nullptr;
    default:
        break;
    }
    if (entry.strPath.isEmpty()) {
        return nullptr;
    }
    // A folder deleted meanwhile is skipped, never selected.
    if (m_mounts.IsSlowPath(entry.strPath) ? !IsFolderWithin(entry.strPath, kSlowSelectMs)
                                           : !NameExists(entry.strPath)) {
        return nullptr;
    }
    // Only a complete walk counts. A history step never lands on an ancestor.
    const WalkResult walk = WalkTo(entry.strPath, kSlowSelectMs);
    return walk.bComplete ? walk.pItem : nullptr;
}

void CFileTreeCtrl::SelectQuietly(QTreeWidgetItem* item)
{
    // The flag is read by OnSelectionChanged during setCurrentItem, so the item left behind is not
    // pushed onto the back stack. StepHistory records it on the other stack itself.
    m_bSuppressHistory = true;
    setCurrentItem(item);
    m_bSuppressHistory = false;
    scrollToItem(item);
}

// Entries are popped until one resolves to a different item and the selection stays on it. Stale
// entries are thrown away on the way. Example: back holds A and then a deleted B, and C is
// selected. B is dropped, A is selected, and C goes onto forward. On failure the entries popped
// are gone and false is returned.
bool CFileTreeCtrl::StepHistory(std::deque<HistoryEntry>& from, std::deque<HistoryEntry>& to)
{
    const HistoryEntry current = KeyOf(GetSelectedItem());
    while (!from.empty()) {
        const HistoryEntry entry = from.back();
        from.pop_back();
        if (entry.nType == TREE_ITEM_UNTYPED || entry == current) {
            continue;
        }
        FileTreeItem* target = Resolve(entry);
        if (!target || target == GetSelectedItem()) {
            continue;
        }
        SelectQuietly(target);
        if (GetSelectedItem() != target) {
            continue; // it went while being selected
        }
        if (current.nType != TREE_ITEM_UNTYPED) {
            to.push_back(current);
        }
        return true;
    }
    return false;
}

bool CFileTreeCtrl::GoBack()
{
    return StepHistory(m_arrBack, m_arrForward);
}

bool CFileTreeCtrl::GoForward()
{
    return StepHistory(m_arrForward, m_arrBack);
}

// A top-level item has no parent to go to. Going up is an ordinary selection, so it enters the
// history.
bool CFileTreeCtrl::GoUp()
{
    QTreeWidgetItem* selected = GetSelectedItem();
    if (!selected || !selected->parent()) {
        return false;
    }
    setCurrentItem(selected->parent());
    scrollToItem(selected->parent());
    return true;
}

// Paths are rewritten by prefix. Example: old "/d/a" and new "/d/b" turn "/d/a/x" into "/d/b/x".
// The item itself is skipped here because the caller has already set its path. Back and forward
// entries get the same rewrite.
void CFileTreeCtrl::RenamePathsBelow(QTreeWidgetItem* item, const QString& strOld, const QString& strNew)
{
    auto renamed = [&](const QString& path) {
        return IsAtOrBelow(path, strOld) ? strNew + path.mid(strOld.size()) : path;
    };
    std::vector<QTreeWidgetItem*> stack{item};
    while (!stack.empty()) {
        QTreeWidgetItem* at = stack.back();
        stack.pop_back();
        for (int i = 0; i < at->childCount(); ++i) {
            if (FileTreeItem* child = FileTreeItem::From(at->child(i))) {
                if (!child->Info().m_strPath.isEmpty()) {
                    child->Info().m_strPath = renamed(child->Info().m_strPath);
                }
                stack.push_back(child);
            }
        }
    }
    for (std::deque<HistoryEntry>* stackOfEntries : {&m_arrBack, &m_arrForward}) {
        for (HistoryEntry& entry : *stackOfEntries) {
            entry.strPath = renamed(entry.strPath);
        }
    }
}
