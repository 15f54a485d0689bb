// The folder tree: rebuilding it (Refresh), populating the root, filling
// folders, volumes and the Network on expand, and the background fills of
// slow volumes.
#include "CFileTreeCtrl.h"

#include "FileTreeAsync.h"
#include "FileTreePaths.h"
#include "KnownFolders.h"
#include "UpdatesOff.h"
#include "WaitCursor.h"

#include <QSet>
#include <QTimer>

#include <cerrno>

using FileTreePaths::CleanFolder;
using FileTreePaths::NameExists;

namespace {

// An expanded item by its type and path, which outlive the item.
QString ExpandedKey(quint8 nType, const QString& path)
{
    // The type keeps a special item apart from a folder with the same path: type 3 and path
    // /home/u give "3:/home/u".
    return QString::number(nType) + QLatin1Char(':') + path;
}

} // namespace

struct CFileTreeCtrl::OpenState
{
    // Key of the selected item, for Resolve or, failing that, SelectPath.
    HistoryEntry selected;
    bool bSelectedExpanded = false;
    QSet<QString> setExpanded; // ExpandedKey of every expanded item
};

void CFileTreeCtrl::Refresh()
{
    // The order matters: state is read from the old items before ClearItems deletes them, the
    // mount table and folders are read before the root is built from them, and open items are
    // reopened before the selection is restored, so the selected item can be found inside them.
    WaitCursor wait;
    UpdatesOff updates(this);
    const OpenState state = RememberOpenState();
    ReadVolumesAndFolders();
    ClearItems();
    BuildRoot();
    ReopenExpanded(state);
    RestoreSelection(state);
}

CFileTreeCtrl::OpenState CFileTreeCtrl::RememberOpenState()
{
    OpenState state;
    QTreeWidgetItem* selected = GetSelectedItem();
    state.selected = KeyOf(selected);
    state.bSelectedExpanded = selected && selected->isExpanded();
    // Walks every item in the tree, including those under collapsed parents.
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        if ((*it)->isExpanded()) {
            const HistoryEntry key = KeyOf(*it);
            state.setExpanded.insert(ExpandedKey(key.nType, key.strPath));
        }
    }
    return state;
}

// The shares, the mount table and the home and desktop folders, read again.
void CFileTreeCtrl::ReadVolumesAndFolders()
{
    m_shares.Enumerate();
    m_mounts = MountTable::Read();
    m_strProfilePath = CleanFolder(KnownFolders::HomeFolder());
    m_strDesktopPath = CleanFolder(KnownFolders::DesktopFolder());
    // Without a desktop folder, the Desktop root shows the home folder.
    if (m_strDesktopPath.isEmpty()) {
        m_strDesktopPath = m_strProfilePath;
    }
}

void CFileTreeCtrl::ClearItems()
{
    // m_bRebuilding makes OnItemExpanded and OnItemCollapsed return at once while the items are
    // being deleted.
    m_bRebuilding = true;
    // Dropping pending fills makes customEvent ignore results of listings started before the
    // refresh.
    m_mapPending.clear();
    clear();
    // The persistent indices of the deleted items are reset here.
    m_idxDesktop = m_idxProfile = m_idxComputer = m_idxNetwork = m_idxLastSelected = QPersistentModelIndex();
    m_bRebuilding = false;
}

// The Desktop root with everything below it, open.
void CFileTreeCtrl::BuildRoot()
{
    FileTreeItem* root =
        NewSpecialItem(TREE_ITEM_DESKTOP, m_strDesktopPath, tr("Desktop"), CSystemImageList::KIND_DESKTOP);
    // Marked slow so that ItemTextColour reads no attributes on a slow desktop.
    root->Info().m_bSlow = m_mounts.IsSlowPath(m_strDesktopPath);
    addTopLevelItem(root);
    // The index is taken after addTopLevelItem, once the item is in the tree.
    m_idxDesktop = QPersistentModelIndex(indexFromItem(root));
    PopulateRoot();
    // Expanded only after its children exist, so OnItemExpanded finds children and does not fill
    // it a second time.
    root->setExpanded(true);
}

// Opens again what was open, level by level, as far as it still exists.
void CFileTreeCtrl::ReopenExpanded(const OpenState& state)
{
    if (state.setExpanded.isEmpty()) {
        return;
    }
    // A stack: items are taken from the back, so the walk goes depth first. Only children of items
    // that were open are visited, so a closed branch is skipped whole.
    std::vector<QTreeWidgetItem*> queue;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        queue.push_back(topLevelItem(i));
    }
    while (!queue.empty()) {
        QTreeWidgetItem* item = queue.back();
        queue.pop_back();
        const HistoryEntry key = KeyOf(item);
        if (!state.setExpanded.contains(ExpandedKey(key.nType, key.strPath))) {
            continue;
        }
        // Expanding can fill the item or remove a vanished one; the persistent index, taken
        // beforehand, tells whether it still exists before its children are walked.
        const QPersistentModelIndex index(indexFromItem(item));
        item->setExpanded(true);
        if (!index.isValid()) {
            continue;
        }
        for (int i = 0; i < item->childCount(); ++i) {
            queue.push_back(item->child(i));
        }
    }
}

void CFileTreeCtrl::RestoreSelection(const OpenState& state)
{
    if (state.selected.nType == TREE_ITEM_UNTYPED) {
        return;
    }
    // Found by its key first; otherwise, as long as it had a path, SelectPath looks for it again.
    if (FileTreeItem* item = Resolve(state.selected)) {
        setCurrentItem(item);
        scrollToItem(item);
        if (state.bSelectedExpanded) {
            item->setExpanded(true);
        }
    } else if (!state.selected.strPath.isEmpty()) {
        SelectPath(state.selected.strPath, state.bSelectedExpanded);
    }
}

// The home folder, "Computer", the Network and the desktop folder's own
// subfolders, below the root.
void CFileTreeCtrl::PopulateRoot()
{
    // No home item when the home path is empty.
    FileTreeItem* profile = m_strProfilePath.isEmpty() ? nullptr : NewProfileItem();
    FileTreeItem* computer =
        NewSpecialItem(TREE_ITEM_COMPUTER, QString(), tr("Computer"), CSystemImageList::KIND_COMPUTER);
    FileTreeItem* network =
        NewSpecialItem(TREE_ITEM_NETWORK, QString(), tr("Network"), CSystemImageList::KIND_NETWORK);
    std::vector<FileTreeItem*> items = NewDesktopFolderItems();
    for (FileTreeItem* item : {profile, computer, network}) {
        if (item) {
            items.push_back(item);
        }
    }
    // All go in sorted together: home (rank 0), Computer (2), Network (3), then the desktop's
    // folders (4) by name.
    AddChildrenSorted(RootParent(), std::move(items));
    // Indices are taken after adding, when indexFromItem can find the items.
    auto remember = [this](FileTreeItem* item) {
        return item ? QPersistentModelIndex(indexFromItem(item)) : QPersistentModelIndex();
    };
    m_idxProfile = remember(profile);
    m_idxComputer = remember(computer);
    m_idxNetwork = remember(network);
}

// The desktop folder's own subfolders, unless the desktop is the home folder
// (they are below the home item then) or lies on a slow volume.
std::vector<FileTreeItem*> CFileTreeCtrl::NewDesktopFolderItems()
{
    std::vector<FileTreeItem*> items;
    // No items in these cases, nor when the desktop path is empty.
    if (m_strDesktopPath.isEmpty() || m_strDesktopPath == m_strProfilePath ||
        m_mounts.IsSlowPath(m_strDesktopPath)) {
        return items;
    }
    const FolderListing listing =
        FileTreeListing::ListFolder(m_strDesktopPath, m_filter, m_mounts, true, false);
    for (const FileTreeEntry& entry : listing.arrEntries) {
        // Not slow: a desktop on a slow volume has already returned above.
        items.push_back(NewEntryItem(m_strDesktopPath, entry, false));
    }
    return items;
}

void CFileTreeCtrl::FillDrives(QTreeWidgetItem* parent)
{
    // The mount table is read again at every fill, so volumes mounted since the last refresh
    // appear.
    m_mounts = MountTable::Read();
    AddChildrenSorted(parent, NewDriveItems());
}

void CFileTreeCtrl::FillNetwork(FileTreeItem* item)
{
    m_mounts = MountTable::Read();
    std::vector<FileTreeItem*> items;
    QString gvfs;
    for (const MountEntry* mount : m_mounts.NetworkMounts()) {
        // If several gvfs mounts are listed, only the last one's folders are read.
        if (mount->strFsType == QLatin1String("fuse.gvfsd-fuse")) {
            gvfs = mount->strMountPoint; // its folders are the volumes; read on a worker
            continue;
        }
        // The provider drops a "fuse." prefix and groups Samba types: "fuse.sshfs" gives "sshfs",
        // "cifs" gives "smb"; other types stay as they are.
        QString provider = mount->strFsType;
        if (provider.startsWith(QLatin1String("fuse."))) {
            provider = provider.mid(5);
        } else if (provider == QLatin1String("cifs") || provider == QLatin1String("smb3") ||
                   provider == QLatin1String("smbfs")) {
            provider = QStringLiteral("smb");
        }
        items.push_back(NewNetworkItem(mount->strMountPoint, mount->strSource, mount->strFsType, provider));
    }
    AddChildrenSorted(item, std::move(items));
    // The gvfs folder is read on a worker; customEvent adds its volumes as network items later.
    if (!gvfs.isEmpty()) {
        StartBackgroundFill(item, gvfs, true);
    }
}

void CFileTreeCtrl::FillFromListing(FileTreeItem* item, const FolderListing& listing, bool bSlow)
{
    std::vector<FileTreeItem*> items;
    items.reserve(listing.arrEntries.size());
    const QString folder = item->Info().m_strPath;
    for (const FileTreeEntry& entry : listing.arrEntries) {
        items.push_back(NewEntryItem(folder, entry, bSlow));
    }
    // Measured before the move: an empty listing switches the button off, except on the Desktop
    // root, which keeps it.
    const bool none = items.empty();
    AddChildrenSorted(item, std::move(items));
    if (none && item->childCount() == 0 && item != DesktopItem()) {
        SetIndicator(item, false);
    }
}

CFileTreeCtrl::FillResult CFileTreeCtrl::FillItem(FileTreeItem* item, int nBudgetMs)
{
    CFileTreeCtrlItemInfo& info = item->Info();
    // An item that already has children is left alone.
    if (item->childCount() > 0) {
        return FillResult::Filled;
    }
    // Only the Desktop root is filled through PopulateRoot; any other desktop-typed item goes on
    // to a listing of its path.
    if (info.m_nType == TREE_ITEM_DESKTOP && item == DesktopItem()) {
        PopulateRoot();
        return FillResult::Filled;
    }
    if (info.m_nType == TREE_ITEM_COMPUTER) {
        FillDrives(item);
        if (item->childCount() == 0) {
            SetIndicator(item, false);
        }
        return FillResult::Filled;
    }
    // The Network root has no NetResource; network volumes go on to the path listing below.
    if (info.m_nType == TREE_ITEM_NETWORK && !info.m_pNetResource) {
        FillNetwork(item);
        // While a gvfs fill is pending the button stays, even with no children yet.
        if (item->childCount() == 0 && info.m_nPendingFill == 0) {
            SetIndicator(item, false);
        }
        return FillResult::Filled;
    }
    // No path or an unusable name: nothing to list, reported as filled with no children.
    if (info.m_strPath.isEmpty() || info.m_bUnusable) {
        return FillResult::Filled;
    }
    if (info.m_bSlow) {
        return FillSlowFolder(item, nBudgetMs);
    }
    const FolderListing listing =
        FileTreeListing::ListFolder(info.m_strPath, m_filter, m_mounts, true, false);
    // A failed listing removes the item when its path no longer exists (Gone; the item is deleted,
    // so callers must not use it again); otherwise the item only loses its button.
    if (!listing.bOk) {
        if (!NameExists(info.m_strPath)) {
            RemoveVanished(item);
            return FillResult::Gone;
        }
        SetIndicator(item, false);
        return FillResult::Filled;
    }
    FillFromListing(item, listing, false);
    return FillResult::Filled;
}

// A folder on a slow volume: read on a worker, in the background (a budget
// below 0) or within the budget while the UI thread waits.
CFileTreeCtrl::FillResult CFileTreeCtrl::FillSlowFolder(FileTreeItem* item, int nBudgetMs)
{
    CFileTreeCtrlItemInfo& info = item->Info();
    // A negative budget starts a worker unless one is already pending for this item; the item is
    // filled later in customEvent.
    if (nBudgetMs < 0) {
        if (info.m_nPendingFill == 0) {
            StartBackgroundFill(item, info.m_strPath, false);
        }
        return FillResult::Pending;
    }
    // Any background fill is dropped first, so its late result cannot add a second set of
    // children.
    AbandonBackgroundFill(item);
    std::optional<FolderListing> listing =
        FileTreeAsync::ListWithin(info.m_strPath, m_filter, m_mounts, nBudgetMs);
    // No result within the budget: TimedOut, and the item stays unfilled.
    if (!listing) {
        return FillResult::TimedOut;
    }
    if (!listing->bOk) {
        // Only ENOENT counts as gone; other errors keep the item without a button.
        if (listing->nError == ENOENT) {
            RemoveVanished(item);
            return FillResult::Gone;
        }
        SetIndicator(item, false); // unreadable, or a medium that is gone
        return FillResult::Filled;
    }
    FillFromListing(item, *listing, true);
    return FillResult::Filled;
}

void CFileTreeCtrl::StartBackgroundFill(FileTreeItem* item, const QString& strFolder, bool bNetworkShares)
{
    CFileTreeCtrlItemInfo& info = item->Info();
    const QString& folder = strFolder;
    // The request number is stored both on the item and as the key in m_mapPending; a result or a
    // timeout acts only while both still match.
    const quint64 request = m_pAsync->Start(folder, m_filter, m_mounts);
    info.m_nPendingFill = request;
    PendingFill pending;
    pending.index = QPersistentModelIndex(indexFromItem(item));
    pending.bNetworkShares = bNetworkShares;
    pending.strFolder = strFolder;
    m_mapPending.insert(request, pending);
    // A volume that does not answer in time: the item closes again and keeps
    // its expand button, so the user can try once more.
    QTimer::singleShot(kSlowFillMs, this, [this, request] {
        const auto it = m_mapPending.find(request);
        if (it == m_mapPending.end()) {
            return;
        }
        FileTreeItem* waiting = FileTreeItem::From(ItemOf(it->index));
        m_mapPending.erase(it);
        // The item's own request is checked, since a newer fill may have replaced this one; an
        // item that got children meanwhile stays open.
        if (waiting && waiting->Info().m_nPendingFill == request) {
            waiting->Info().m_nPendingFill = 0;
            if (waiting->childCount() == 0) {
                waiting->setExpanded(false);
            }
        }
    });
}

void CFileTreeCtrl::AbandonBackgroundFill(FileTreeItem* item)
{
    quint64& request = item->Info().m_nPendingFill;
    if (request != 0) {
        // Removing the map entry is enough for customEvent and the timer to ignore the request
        // later; the worker itself is not told here.
        m_mapPending.remove(request);
        request = 0;
    }
}

void CFileTreeCtrl::customEvent(QEvent* event)
{
    // Other events go on to QTreeWidget.
    if (event->type() != FolderListedEvent::EventType()) {
        QTreeWidget::customEvent(event);
        return;
    }
    auto* listed = static_cast<FolderListedEvent*>(event);
    const auto it = m_mapPending.find(listed->Request());
    if (it == m_mapPending.end()) {
        return; // abandoned: collapsed, refreshed, timed out or filled otherwise
    }
    // Copied before the erase, which invalidates the iterator.
    const PendingFill pending = it.value();
    m_mapPending.erase(it);
    FileTreeItem* item = FileTreeItem::From(ItemOf(pending.index));
    // A missing item or a different request number means the item was deleted or its fill was
    // replaced.
    if (!item || item->Info().m_nPendingFill != listed->Request()) {
        return;
    }
    item->Info().m_nPendingFill = 0;
    const FolderListing& listing = listed->Listing();
    UpdatesOff updates(this);
    // For the gvfs folder, each usable subfolder becomes one network volume, mounted at its path
    // inside that folder.
    if (pending.bNetworkShares) {
        const QString& gvfs = pending.strFolder;
        std::vector<FileTreeItem*> items;
        for (const FileTreeEntry& entry : listing.arrEntries) {
            if (entry.bFolder && !entry.bUnusable) {
                items.push_back(NewNetworkItem(FileTreeListing::JoinPath(gvfs, entry.strName), entry.strName,
                                               QStringLiteral("fuse.gvfsd-fuse"), QStringLiteral("gvfs")));
            }
        }
        AddChildrenSorted(item, std::move(items));
    } else if (!listing.bOk) {
        if (listing.nError == ENOENT) {
            RemoveVanished(item);
            return;
        }
    } else {
        FillFromListing(item, listing, true);
    }
    if (item->childCount() == 0) {
        // Nothing there (an empty or unreadable volume, a medium that is
        // gone): no expand button any more.
        SetIndicator(item, false);
        item->setExpanded(false);
    }
}

void CFileTreeCtrl::RemoveVanished(FileTreeItem* item)
{
    // The parent is taken before the delete.
    QTreeWidgetItem* parent = item->parent();
    QTreeWidgetItem* selected = GetSelectedItem();
    bool selectionInside = false;
    // Walks up from the selected item to see whether it is the removed item or lies inside it.
    for (QTreeWidgetItem* at = selected; at; at = at->parent()) {
        if (at == item) {
            selectionInside = true;
            break;
        }
    }
    // m_nSelectionGuard stays raised while the delete runs, when Qt may change the current item on
    // its own.
    ++m_nSelectionGuard;
    delete item;
    --m_nSelectionGuard;
    if (parent && parent->childCount() == 0) {
        SetIndicator(parent, false);
    }
    // A selection inside moves to the parent; a top-level item has no parent, so the last
    // selection is forgotten and SelChanged is emitted directly.
    if (selectionInside && parent) {
        setCurrentItem(parent);
    } else if (selectionInside) {
        m_idxLastSelected = QPersistentModelIndex();
        emit SelChanged();
    }
}

void CFileTreeCtrl::DiscardChildren(QTreeWidgetItem* item)
{
    // The children are detached first, then deleted.
    const QList<QTreeWidgetItem*> children = item->takeChildren();
    qDeleteAll(children);
}

void CFileTreeCtrl::OnItemExpanded(QTreeWidgetItem* qItem)
{
    FileTreeItem* item = FileTreeItem::From(qItem);
    // Nothing to do while rebuilding, when children are already there, when no button is shown, or
    // while a fill is pending.
    if (m_bRebuilding || !item || item->childCount() > 0 || !HasIndicator(item) ||
        item->Info().m_nPendingFill) {
        return;
    }
    UpdatesOff updates(this);
    // Taken before FillItem, which may delete the item (Gone).
    const QPersistentModelIndex index(indexFromItem(item));
    // Budget -1: a slow folder is read in the background and the call returns Pending.
    const FillResult result = FillItem(item, -1);
    // A finished fill that found nothing closes the item and removes its button; the Desktop root
    // and items still waiting keep theirs.
    if (result == FillResult::Filled && index.isValid() && item->childCount() == 0 && item != DesktopItem() &&
        item->Info().m_nPendingFill == 0) {
        SetIndicator(item, false);
        item->setExpanded(false);
    }
}

void CFileTreeCtrl::OnItemCollapsed(QTreeWidgetItem* qItem)
{
    FileTreeItem* item = FileTreeItem::From(qItem);
    if (m_bRebuilding || !item) {
        return;
    }
    // A pending fill is forgotten, so a result that arrives after the collapse adds nothing.
    AbandonBackgroundFill(item);
    if (item->childCount() == 0) {
        return;
    }
    // The children are read again at the next expand; a selection among them
    // moves to the collapsed item first.
    for (QTreeWidgetItem* at = GetSelectedItem(); at; at = at->parent()) {
        if (at->parent() == item) {
            setCurrentItem(item);
            break;
        }
    }
    UpdatesOff updates(this);
    DiscardChildren(item);
    // The button stays so the item can be expanded and read again.
    SetIndicator(item, true);
}
