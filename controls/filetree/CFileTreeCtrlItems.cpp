// The folder tree: building items (special items, folders and files,
// volumes, network volumes), their images and colours, and the order of
// siblings.
#include "CFileTreeCtrl.h"

#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

namespace {

// Volume labels by device, from the links udev keeps in /dev/disk/by-label
// (device facts only; no volume is touched).
QHash<QString, QString> ReadVolumeLabels()
{
    QHash<QString, QString> labels;
    // System is listed along with Files because each entry is a link to a device node;
    // canonicalFilePath below follows the link, so the key is the device path itself, the same
    // form NewDriveItem looks up.
    QDirIterator it(QStringLiteral("/dev/disk/by-label"), QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        QString label = it.fileName();
        // udev writes unsafe characters as \xNN.
        for (qsizetype at = label.indexOf(QLatin1String("\\x")); at >= 0 && at + 4 <= label.size();
             at = label.indexOf(QLatin1String("\\x"), at + 1)) {
            bool ok = false;
            const int value = label.mid(at + 2, 2).toInt(&ok, 16);
            if (ok) {
                // Four characters become one and the search goes on one past it, so "Data\x41"
                // becomes "DataA"; a sequence whose two characters are not hex digits is left as
                // it is.
                label.replace(at, 4, QChar(value));
            }
        }
        labels.insert(it.fileInfo().canonicalFilePath(), label);
    }
    return labels;
}

// Sibling order by kind, smaller first: the home folder, Computer, the Network root (it has no
// NetResource), then folders, drives and network volumes together by name, and files last.
int SortRank(const CFileTreeCtrlItemInfo& info)
{
    switch (info.m_nType) {
    case TREE_ITEM_PROFILE:
        return 0;
    case TREE_ITEM_COMPUTER:
        return 2;
    case TREE_ITEM_NETWORK:
        return info.m_pNetResource ? 4 : 3;
    case TREE_ITEM_FILE:
        return 5;
    default:
        return 4;
    }
}

// Encrypted folders and files are drawn in this colour.
const QColor kEncryptedColour(255, 0, 0);

} // namespace

FileTreeItem* CFileTreeCtrl::NewItem(quint8 nType, const QString& strPath, const QString& strName)
{
    auto* item = new FileTreeItem;
    CFileTreeCtrlItemInfo& info = item->Info();
    info.m_nType = nType;
    info.m_strPath = strPath;
    info.m_strName = strName;
    // Case-folded once here, so ComesFirst compares keys without folding on every comparison.
    info.m_strSortKey = strName.toCaseFolded();
    item->setText(0, strName);
    // Not editable by default; NewEntryItem adds editing for usable folders and files.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

FileTreeItem* CFileTreeCtrl::NewSpecialItem(quint8 nType, const QString& strPath, const QString& strName,
                                            CSystemImageList::Kind kind)
{
    FileTreeItem* item = NewItem(nType, strPath, strName);
    // Special items always show the expand button, since their children are read only when they
    // are filled.
    SetIndicator(item, true);
    if (m_pImageList) {
        const int image = m_pImageList->KindIndex(kind);
        SetImages(item, image, image);
    }
    return item;
}

FileTreeItem* CFileTreeCtrl::NewProfileItem()
{
    const QString& path = m_strProfilePath;
    const QString name = QFileInfo(path).fileName();
    // A path with no last component, such as "/", is shown by its whole path.
    FileTreeItem* item = NewItem(TREE_ITEM_PROFILE, path, name.isEmpty() ? path : name);
    item->Info().m_bSlow = m_mounts.IsSlowPath(path);
    // A slow volume keeps its button without being probed; elsewhere HasChildren decides.
    SetIndicator(item, item->Info().m_bSlow || FileTreeListing::HasChildren(path, m_filter, m_mounts));
    if (m_pImageList) {
        const int image = SharedImage(m_pImageList->KindIndex(CSystemImageList::KIND_HOME), path);
        SetImages(item, image, image);
    }
    return item;
}

FileTreeItem* CFileTreeCtrl::NewEntryItem(const QString& strFolder, const FileTreeEntry& entry,
                                          bool bSlowFolder)
{
    const quint8 type = entry.bFolder ? TREE_ITEM_FOLDER : TREE_ITEM_FILE;
    // An unusable name gets no path, so it is never listed, coloured or checked for a share
    // (SharedImage, FillItem and ItemTextColour all test for an empty path).
    const QString path = entry.bUnusable ? QString() : FileTreeListing::JoinPath(strFolder, entry.strName);
    FileTreeItem* item = NewItem(type, path, entry.strName);
    CFileTreeCtrlItemInfo& info = item->Info();
    info.m_bUnusable = entry.bUnusable;
    // Everything below a slow folder counts as slow, so its own children are read on a worker too.
    info.m_bSlow = bSlowFolder || entry.bSlow;
    info.m_bMountPoint = entry.bMountPoint;
    if (entry.bUnusable) {
        // Shown so that nothing seems to be missing, but never selectable.
        item->setFlags(Qt::NoItemFlags);
        item->setToolTip(0, tr("This name is not valid UTF-8 text; the item cannot be used here."));
    } else {
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    }
    // Files never get a button; folders get one only when the listing found something inside.
    SetIndicator(item, entry.bFolder && entry.bHasChildren);
    if (m_pImageList) {
        const int image = type == TREE_ITEM_FOLDER ? m_pImageList->KindIndex(CSystemImageList::KIND_FOLDER)
                                                   : m_pImageList->FileIndex(entry.strName);
        const int selected =
            type == TREE_ITEM_FOLDER ? m_pImageList->KindIndex(CSystemImageList::KIND_FOLDER_OPEN) : image;
        SetImages(item, SharedImage(image, path), SharedImage(selected, path));
    }
    return item;
}

FileTreeItem* CFileTreeCtrl::NewDriveItem(const MountEntry& mount, const QHash<QString, QString>& labels)
{
    const QString& path = mount.strMountPoint;
    // The text starts as the mount point and is replaced below when the volume has a label.
    FileTreeItem* item = NewItem(TREE_ITEM_DRIVE, path, path);
    CFileTreeCtrlItemInfo& info = item->Info();
    info.m_bSlow = mount.IsSlow();
    info.m_bMountPoint = true;
    // A labelled volume shows its label before its mount point.
    const QString device = mount.strSource.startsWith(QLatin1String("/dev/"))
                               ? QFileInfo(mount.strSource).canonicalFilePath()
                               : QString();
    // Only sources under /dev are resolved, so the canonical device path matches the keys
    // ReadVolumeLabels builds; other sources get no label. A label "Backup" on /media/b shows as
    // "Backup (/media/b)".
    const QString label = device.isEmpty() ? QString() : labels.value(device);
    if (!label.isEmpty()) {
        item->setText(0, QStringLiteral("%1 (%2)").arg(label, path));
    }
    SetIndicator(item, info.m_bSlow || FileTreeListing::HasChildren(path, m_filter, m_mounts));
    if (m_pImageList) {
        // A fixed disk unless the drive type bit says otherwise.
        CSystemImageList::Kind kind = CSystemImageList::KIND_DRIVE_FIXED;
        switch (mount.DriveTypeBit()) {
        case DRIVE_BIT_REMOVABLE:
            kind = CSystemImageList::KIND_DRIVE_REMOVABLE;
            break;
        case DRIVE_BIT_CDROM:
            kind = CSystemImageList::KIND_DRIVE_OPTICAL;
            break;
        case DRIVE_BIT_REMOTE:
            kind = CSystemImageList::KIND_NETWORK_VOLUME;
            break;
        case DRIVE_BIT_RAMDISK:
            kind = CSystemImageList::KIND_DRIVE_RAM;
            break;
        default:
            break;
        }
        const int image = SharedImage(m_pImageList->KindIndex(kind), path);
        SetImages(item, image, image);
    }
    return item;
}

std::vector<FileTreeItem*> CFileTreeCtrl::NewDriveItems()
{
    // Labels are read once and shared by every volume of this call.
    const QHash<QString, QString> labels = ReadVolumeLabels();
    std::vector<FileTreeItem*> items;
    for (const MountEntry* volume : m_mounts.Volumes()) {
        items.push_back(NewDriveItem(*volume, labels));
    }
    return items;
}

FileTreeItem* CFileTreeCtrl::NewNetworkItem(const QString& strMountPoint, const QString& strRemote,
                                            const QString& strType, const QString& strProvider)
{
    FileTreeItem* item = NewItem(TREE_ITEM_NETWORK, strMountPoint, strRemote);
    CFileTreeCtrlItemInfo& info = item->Info();
    // The NetResource marks a network volume as opposed to the Network root; SortRank and FillItem
    // both tell the two apart by it.
    info.m_pNetResource = std::make_unique<NetResource>();
    info.m_pNetResource->strLocalName = strMountPoint;
    info.m_pNetResource->strRemoteName = strRemote;
    info.m_pNetResource->strComment = strType;
    info.m_pNetResource->strProvider = strProvider;
    // Always slow, so its folders are read on a worker.
    info.m_bSlow = true;
    info.m_bMountPoint = true;
    // The text is the remote name; the tooltip gives where it is mounted.
    item->setToolTip(0, strMountPoint);
    SetIndicator(item, true);
    if (m_pImageList) {
        const int image = m_pImageList->KindIndex(CSystemImageList::KIND_NETWORK_VOLUME);
        SetImages(item, image, image);
    }
    return item;
}

int CFileTreeCtrl::SharedImage(int nImage, const QString& strPath) const
{
    // Callers reach this only with m_pImageList set. An empty path is never looked up among the
    // shares.
    return !strPath.isEmpty() && m_shares.IsShared(strPath) ? m_pImageList->SharedIndex(nImage) : nImage;
}

void CFileTreeCtrl::SetImages(FileTreeItem* item, int nImage, int nSelectedImage)
{
    item->Info().m_nImage = nImage;
    item->Info().m_nSelectedImage = nSelectedImage;
    // Applies the unselected image; the selected one is shown only when ApplyImage is called with
    // bSelected.
    ApplyImage(item, false);
}

void CFileTreeCtrl::ApplyImage(FileTreeItem* item, bool bSelected)
{
    if (!m_pImageList || !item) {
        return;
    }
    const CFileTreeCtrlItemInfo& info = item->Info();
    // A selected item falls back to the normal image when it has no selected one; a negative index
    // leaves the icon as it was.
    const int index = bSelected && info.m_nSelectedImage >= 0 ? info.m_nSelectedImage : info.m_nImage;
    if (index >= 0) {
        item->setIcon(0, m_pImageList->Icon(index));
    }
}

// A strict ordering for std::sort and InsertChildSorted: rank first, then the case-folded key,
// then the exact name.
bool CFileTreeCtrl::ComesFirst(const FileTreeItem* a, const FileTreeItem* b)
{
    const CFileTreeCtrlItemInfo& x = a->Info();
    const CFileTreeCtrlItemInfo& y = b->Info();
    const int rankA = SortRank(x);
    const int rankB = SortRank(y);
    if (rankA != rankB) {
        return rankA < rankB;
    }
    const int byKey = x.m_strSortKey.compare(y.m_strSortKey);
    if (byKey != 0) {
        return byKey < 0;
    }
    // Names that differ only in case keep one stable order.
    return x.m_strName < y.m_strName;
}

void CFileTreeCtrl::AddChildrenSorted(QTreeWidgetItem* parent, std::vector<FileTreeItem*> items)
{
    if (items.empty()) {
        return;
    }
    // When children already exist, each new one goes into place by binary search so the existing
    // order is kept; otherwise one sort and a single addChildren call.
    if (parent->childCount() > 0) {
        for (FileTreeItem* item : items) {
            InsertChildSorted(parent, item);
        }
        return;
    }
    std::sort(items.begin(), items.end(), ComesFirst);
    QList<QTreeWidgetItem*> list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (FileTreeItem* item : items) {
        list.append(item);
    }
    parent->addChildren(list);
}

void CFileTreeCtrl::InsertChildSorted(QTreeWidgetItem* parent, FileTreeItem* child)
{
    // A lower bound: the first child that does not come before the new one, so equal items go in
    // front of their match. Siblings ranked 0, 2, 3 and a new folder of rank 4: middle 1 (rank 2)
    // moves low to 2, middle 2 (rank 3) moves low to 3, so it is inserted at 3, last.
    int low = 0;
    int high = parent->childCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        const FileTreeItem* other = FileTreeItem::From(parent->child(middle));
        // A child that is not a FileTreeItem is treated as coming after the new one.
        if (other && ComesFirst(other, child)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    parent->insertChild(low, child);
}

void CFileTreeCtrl::SetIndicator(QTreeWidgetItem* item, bool bOn)
{
    // ShowIndicator shows the button even with no children; the other policy shows it only while
    // children exist, so turning it off never hides real children.
    item->setChildIndicatorPolicy(bOn ? QTreeWidgetItem::ShowIndicator
                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

bool CFileTreeCtrl::HasIndicator(const QTreeWidgetItem* item)
{
    // True when the item has children or is set to show the button regardless.
    return item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

std::optional<QColor> CFileTreeCtrl::ItemTextColour(QTreeWidgetItem* pItem)
{
    FileTreeItem* item = FileTreeItem::From(pItem);
    if (!item) {
        return std::nullopt;
    }
    CFileTreeCtrlItemInfo& info = item->Info();
    // No colour for volumes, network items, slow or unusable items or pathless ones; for slow
    // items this also keeps attribute reads off slow volumes.
    if (info.m_nType == TREE_ITEM_DRIVE || info.m_nType == TREE_ITEM_NETWORK || info.m_bSlow ||
        info.m_bUnusable || info.m_strPath.isEmpty()) {
        return std::nullopt;
    }
    // m_nColourState caches the attributes: 0 means not read yet, and 0x80 is set on reading so an
    // item with neither bit set is not read again.
    if (info.m_nColourState == 0) {
        info.m_nColourState = static_cast<quint8>(0x80 | FileTreeListing::ColourAttribute(info.m_strPath));
    }
    // Bit 1 (compressed) is drawn only when m_bShowCompressed is on, and wins over bit 2
    // (encrypted) when both are set.
    if ((info.m_nColourState & 1) && m_bShowCompressed) {
        return m_crCompressed;
    }
    if (info.m_nColourState & 2) {
        return kEncryptedColour;
    }
    return std::nullopt;
}
