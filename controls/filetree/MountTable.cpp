// Reading and classifying /proc/self/mountinfo.
#include "MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <algorithm>

namespace {

// The source override for Read(): SetSourceForTesting writes it and Read copies it, both under
// g_sourceMutex, so the source can be switched while other threads read tables. An empty value
// means /proc/self/mountinfo.
QMutex g_sourceMutex;
QString g_sourceForTesting;

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
QByteArray Unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    // Only a backslash followed by exactly three octal digits is decoded; any other backslash is
    // copied as it is. Example: "my\040disk" finds "040", octal 40 is 32, a blank, so the result
    // is "my disk" and i skips past the three digits.
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

// Mount points are stored without a trailing '/' so that they match the keys MountAt looks up; "/"
// alone keeps its slash.
QString DecodePath(const QByteArray& field)
{
    QString path = QFile::decodeName(Unescape(field));
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return path;
}

// path.at(folder.size()) is only reached when path starts with folder and differs from it, so path
// is longer and the index is in range. Example: "/media/usb" is below "/media", "/media2" is not;
// "/" holds every absolute path.
bool IsBelow(const QString& path, const QString& folder)
{
    if (folder == QLatin1String("/")) {
        return path.startsWith(QLatin1Char('/'));
    }
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/'));
}

// File systems that are kernel or container plumbing, never a user's volume.
bool IsPseudoType(const QString& type)
{
    // An exact, case-sensitive match on the file system type. overlay counts as plumbing here, but
    // Classify keeps "/" a volume whatever its type.
    static const QStringList types = {
        QStringLiteral("proc"),        QStringLiteral("sysfs"),     QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),      QStringLiteral("cgroup"),    QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"),  QStringLiteral("debugfs"),   QStringLiteral("tracefs"),
        QStringLiteral("pstore"),      QStringLiteral("bpf"),       QStringLiteral("configfs"),
        QStringLiteral("fusectl"),     QStringLiteral("hugetlbfs"), QStringLiteral("mqueue"),
        QStringLiteral("binfmt_misc"), QStringLiteral("efivarfs"),  QStringLiteral("rpc_pipefs"),
        QStringLiteral("nsfs"),        QStringLiteral("selinuxfs"), QStringLiteral("overlay"),
        QStringLiteral("aufs"),        QStringLiteral("nfsd"),      QStringLiteral("fuse.portal"),
        QStringLiteral("fuse.lxcfs"),  QStringLiteral("ramfs"),
    };
    return types.contains(type);
}

// Places where only the system and containers mount things.
bool IsPlumbingLocation(const QString& mountPoint)
{
    static const QStringList folders = {
        QStringLiteral("/proc"),
        QStringLiteral("/sys"),
        QStringLiteral("/dev"),
        QStringLiteral("/run"),
        QStringLiteral("/snap"),
        QStringLiteral("/var/lib/docker"),
        QStringLiteral("/var/lib/containers"),
        QStringLiteral("/var/snap"),
        QStringLiteral("/var/lib/lxd"),
        QStringLiteral("/var/lib/snapd"),
    };
    // Checked before the list, because "/run" in it would otherwise match /run/media and hide
    // removable media.
    if (IsBelow(mountPoint, QStringLiteral("/run/media"))) {
        return false; // where some desktops mount removable media
    }
    return std::any_of(folders.begin(), folders.end(),
                       [&](const QString& folder) { return IsBelow(mountPoint, folder); });
}

bool IsNetworkType(const QString& type)
{
    // Exact names only: plain "fuse" and unlisted fuse.* types are not network here, though
    // Classify still marks them bFuse.
    static const QStringList types = {
        QStringLiteral("nfs"),
        QStringLiteral("nfs4"),
        QStringLiteral("cifs"),
        QStringLiteral("smb3"),
        QStringLiteral("smbfs"),
        QStringLiteral("ncpfs"),
        QStringLiteral("afs"),
        QStringLiteral("ceph"),
        QStringLiteral("9p"),
        QStringLiteral("coda"),
        QStringLiteral("sshfs"),
        QStringLiteral("davfs"),
        QStringLiteral("fuse.sshfs"),
        QStringLiteral("fuse.davfs2"),
        QStringLiteral("fuse.davfs"),
        QStringLiteral("fuse.rclone"),
        QStringLiteral("fuse.s3fs"),
        QStringLiteral("fuse.glusterfs"),
        QStringLiteral("fuse.gvfsd-fuse"),
        QStringLiteral("fuse.curlftpfs"),
    };
    return types.contains(type);
}

QByteArray ReadSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    // At most 64 bytes, trimmed, so a sysfs flag "1\n" reads as "1"; a file that cannot be opened
    // gives an empty array.
    return file.read(64).trimmed();
}

// Removable and optical facts of a block device, from sysfs: the device's
// own "removable" flag, its parent's for a partition, or a USB bus in its
// device path.
void ClassifyDevice(MountEntry& entry, const QString& sysRoot)
{
    const QString source = entry.strSource;
    // devName is the last '/' part of the source, e.g. "sr0" from "/dev/sr0". An optical entry
    // sets only bOptical and returns before any sysfs lookup.
    const QString devName = source.section(QLatin1Char('/'), -1);
    if (entry.strFsType == QLatin1String("iso9660") || entry.strFsType == QLatin1String("udf") ||
        devName.startsWith(QLatin1String("sr")) || devName.startsWith(QLatin1String("scd"))) {
        entry.bOptical = true;
        return;
    }
    // Major 0 or a source outside /dev/ gives no block device to look up in sysfs, so bRemovable
    // keeps what Classify set.
    if (entry.nMajor == 0 || !source.startsWith(QLatin1String("/dev/"))) {
        return;
    }
    // sysRoot/dev/block/MAJOR:MINOR is a link to the device's sysfs folder, and canonicalFilePath
    // follows it. Example: major 8, minor 1 with the default sysRoot gives "/sys/dev/block/8:1". A
    // missing link leaves the entry unchanged.
    const QString link = sysRoot + QStringLiteral("/dev/block/%1:%2").arg(entry.nMajor).arg(entry.nMinor);
    QFileInfo info(link);
    const QString devicePath = info.exists() ? info.canonicalFilePath() : QString();
    if (devicePath.isEmpty()) {
        return;
    }
    // Substring tests on the resolved device path: any "/usb" or "/mmc" in it marks the device
    // removable without reading a flag.
    if (devicePath.contains(QLatin1String("/usb")) || devicePath.contains(QLatin1String("/mmc"))) {
        entry.bRemovable = true;
        return;
    }
    QString removable = QString::fromLatin1(ReadSmallFile(devicePath + QStringLiteral("/removable")));
    // A partition folder has a "partition" file but no "removable" flag of its own; the flag then
    // comes from its parent folder, the whole disk.
    if (removable.isEmpty() && QFileInfo::exists(devicePath + QStringLiteral("/partition"))) {
        removable =
            QString::fromLatin1(ReadSmallFile(QFileInfo(devicePath).path() + QStringLiteral("/removable")));
    }
    // Only the exact text "1" counts; "0", empty or anything else gives false.
    entry.bRemovable = removable == QLatin1String("1");
}

void Classify(MountEntry& entry, const QString& sysRoot)
{
    const QString& type = entry.strFsType;
    // Order matters: bPseudo must be final (including the root exception) before bRamDisk is
    // derived from it, and ClassifyDevice is skipped for network and RAM disks, which have no
    // block device to inspect. Example: a tmpfs at /run/user/1000 is plumbing by location, so it
    // is neither a RAM disk nor a volume.
    entry.bNetwork = IsNetworkType(type);
    entry.bFuse = type == QLatin1String("fuse") || type == QLatin1String("fuseblk") ||
                  type.startsWith(QLatin1String("fuse."));
    entry.bAutomount = type == QLatin1String("autofs");
    const bool plumbingType = IsPseudoType(type) || entry.bAutomount;
    const bool tmpfs = type == QLatin1String("tmpfs");
    const bool snapImage =
        type == QLatin1String("squashfs") && IsBelow(entry.strMountPoint, QStringLiteral("/snap"));
    entry.bPseudo = plumbingType || snapImage || IsPlumbingLocation(entry.strMountPoint);
    if (entry.strMountPoint == QLatin1String("/")) {
        entry.bPseudo = false; // the root is always a volume, also an overlay in a container
    }
    entry.bRamDisk = tmpfs && !entry.bPseudo;
    // Mounts under /media or /run/media count as removable by their location, before
    // ClassifyDevice looks at the device itself.
    if (IsBelow(entry.strMountPoint, QStringLiteral("/media")) ||
        IsBelow(entry.strMountPoint, QStringLiteral("/run/media"))) {
        entry.bRemovable = true;
    }
    if (!entry.bNetwork && !entry.bRamDisk) {
        ClassifyDevice(entry, sysRoot);
    }
}

bool ParseLine(const QByteArray& line, MountEntry& entry)
{
    // id parent major:minor root mount-point options [optional...] - type source super-options
    const QList<QByteArray> fields = line.split(' ');
    // Optional fields vary in number, so the "-" separator locates type and source; separator >= 6
    // guarantees the six fixed fields before it, and the size test two fields after it. Example:
    // "25 1 8:1 / /home rw,relatime shared:2 - ext4 /dev/sda1 rw" has "-" at index 7, type "ext4"
    // at 8 and source "/dev/sda1" at 9.
    const qsizetype separator = fields.indexOf(QByteArray("-"));
    if (fields.size() < 6 || separator < 6 || separator + 2 >= fields.size()) {
        return false;
    }
    bool okId = false;
    bool okParent = false;
    entry.nMountId = fields.at(0).toInt(&okId);
    entry.nParentId = fields.at(1).toInt(&okParent);
    const QList<QByteArray> dev = fields.at(2).split(':');
    if (!okId || !okParent || dev.size() != 2) {
        return false;
    }
    // toUInt gives 0 for a field that does not parse, which ClassifyDevice treats as no block
    // device.
    entry.nMajor = dev.at(0).toUInt();
    entry.nMinor = dev.at(1).toUInt();
    entry.strRoot = DecodePath(fields.at(3));
    entry.strMountPoint = DecodePath(fields.at(4));
    entry.strOptions = QString::fromLatin1(fields.at(5));
    entry.strFsType = QFile::decodeName(Unescape(fields.at(separator + 1)));
    entry.strSource = QFile::decodeName(Unescape(fields.at(separator + 2)));
    // Entries whose mount point is not absolute are dropped by Parse.
    return entry.strMountPoint.startsWith(QLatin1Char('/'));
}

} // namespace

unsigned MountEntry::DriveTypeBit() const
{
    // The first matching kind wins, in the order network, optical, removable, RAM disk, else
    // fixed, so exactly one bit is returned; an optical medium in a USB drive reports
    // DRIVE_BIT_CDROM.
    if (bNetwork) {
        return DRIVE_BIT_REMOTE;
    }
    if (bOptical) {
        return DRIVE_BIT_CDROM;
    }
    if (bRemovable) {
        return DRIVE_BIT_REMOVABLE;
    }
    if (bRamDisk) {
        return DRIVE_BIT_RAMDISK;
    }
    return DRIVE_BIT_FIXED;
}

// Both containers start empty, never null, so every query can dereference them; MountOf on an
// empty table returns null.
MountTable::MountTable()
    : m_pEntries(std::make_shared<std::vector<MountEntry>>()),
      m_pByMountPoint(std::make_shared<QHash<QString, int>>())
{
}

void MountTable::SetSourceForTesting(const QString& mountInfoPath)
{
    QMutexLocker lock(&g_sourceMutex);
    g_sourceForTesting = mountInfoPath;
}

MountTable MountTable::Read()
{
    // The source is copied under the lock and the file is read outside it, so a slow read never
    // holds up SetSourceForTesting.
    QString source;
    {
        QMutexLocker lock(&g_sourceMutex);
        source = g_sourceForTesting;
    }
    QFile file(source.isEmpty() ? QStringLiteral("/proc/self/mountinfo") : source);
    if (!file.open(QIODevice::ReadOnly)) {
        // A source that cannot be opened gives an empty table, not an error.
        return MountTable();
    }
    // A proc file reports no size; read until the end.
    return Parse(file.readAll());
}

MountTable MountTable::Parse(const QByteArray& text, const QString& sysRoot)
{
    auto entries = std::make_shared<std::vector<MountEntry>>();
    auto byMountPoint = std::make_shared<QHash<QString, int>>();
    for (const QByteArray& line : text.split('\n')) {
        MountEntry entry;
        // Blank and unparsable lines are skipped silently; the table holds only lines that parsed.
        if (line.trimmed().isEmpty() || !ParseLine(line.trimmed(), entry)) {
            continue;
        }
        Classify(entry, sysRoot);
        // The index is the entry's position before push_back. insert replaces an earlier index for
        // the same mount point, so the hash keeps the last such line while Entries() keeps every
        // line.
        byMountPoint->insert(entry.strMountPoint, static_cast<int>(entries->size()));
        entries->push_back(std::move(entry));
    }
    MountTable table;
    table.m_pEntries = std::move(entries);
    table.m_pByMountPoint = std::move(byMountPoint);
    return table;
}

std::vector<const MountEntry*> MountTable::Volumes() const
{
    std::vector<const MountEntry*> volumes;
    for (auto it = m_pByMountPoint->cbegin(); it != m_pByMountPoint->cend(); ++it) {
        const MountEntry& entry = m_pEntries->at(static_cast<size_t>(it.value()));
        // A whole volume has its file system root mounted ("/" as strRoot) rather than a
        // subfolder, or is mounted at "/". Iterating the hash lists each mount point once.
        const bool wholeVolume =
            entry.strRoot == QLatin1String("/") || entry.strMountPoint == QLatin1String("/");
        if (!entry.bPseudo && wholeVolume) {
            volumes.push_back(&entry);
        }
    }
    // "/" is a prefix of every other mount point, so it sorts first.
    std::sort(volumes.begin(), volumes.end(),
              [](const MountEntry* a, const MountEntry* b) { return a->strMountPoint < b->strMountPoint; });
    return volumes;
}

std::vector<const MountEntry*> MountTable::NetworkMounts() const
{
    std::vector<const MountEntry*> mounts;
    for (auto it = m_pByMountPoint->cbegin(); it != m_pByMountPoint->cend(); ++it) {
        const MountEntry& entry = m_pEntries->at(static_cast<size_t>(it.value()));
        if (entry.bNetwork) {
            mounts.push_back(&entry);
        }
    }
    std::sort(mounts.begin(), mounts.end(),
              [](const MountEntry* a, const MountEntry* b) { return a->strMountPoint < b->strMountPoint; });
    return mounts;
}

const MountEntry* MountTable::MountAt(const QString& path) const
{
    // An exact match against stored mount points; a path with a trailing '/' or with "." or ".."
    // parts finds nothing.
    const auto it = m_pByMountPoint->constFind(path);
    return it == m_pByMountPoint->cend() ? nullptr : &m_pEntries->at(static_cast<size_t>(it.value()));
}

const MountEntry* MountTable::MountOf(const QString& path) const
{
    if (!path.startsWith(QLatin1Char('/'))) {
        return nullptr;
    }
    QString prefix = path;
    // Walks up one component at a time until a mount point matches. Example: "/mnt/data/docs"
    // tries "/mnt/data/docs", "/mnt/data", "/mnt", then "/"; a table without "/" returns null
    // after that last try.
    for (;;) {
        if (const MountEntry* entry = MountAt(prefix)) {
            return entry;
        }
        if (prefix == QLatin1String("/")) {
            return nullptr;
        }
        const qsizetype slash = prefix.lastIndexOf(QLatin1Char('/'));
        // slash is 0 when the only '/' is the leading one, as in "/mnt", whose parent is then "/".
        prefix = slash <= 0 ? QStringLiteral("/") : prefix.left(slash);
    }
}

bool MountTable::IsSlowPath(const QString& path) const
{
    // A path that is itself a mount point finds that mount, not the one it sits on.
    const MountEntry* entry = MountOf(path);
    return entry && entry->IsSlow();
}

bool MountTable::HasMountAtOrBelow(const QString& path) const
{
    // A linear scan of all mount points; for "/" every absolute mount point lies below it.
    // Example: "/mnt" gives true when "/mnt/usb" is mounted.
    for (auto it = m_pByMountPoint->cbegin(); it != m_pByMountPoint->cend(); ++it) {
        if (IsBelow(it.key(), path)) {
            return true;
        }
    }
    return false;
}

QHash<QString, const MountEntry*> MountTable::ChildMounts(const QString& folder) const
{
    QHash<QString, const MountEntry*> children;
    // prefix always ends in '/', so folder "/" is used as it is. A child has more characters than
    // prefix and no further '/'. Example: folder "/mnt" gives "usb" for "/mnt/usb" and skips
    // "/mnt/usb/disk" and "/mnt" itself.
    const QString prefix = folder == QLatin1String("/") ? folder : folder + QLatin1Char('/');
    for (auto it = m_pByMountPoint->cbegin(); it != m_pByMountPoint->cend(); ++it) {
        const QString& point = it.key();
        if (point.size() > prefix.size() && point.startsWith(prefix) &&
            point.indexOf(QLatin1Char('/'), prefix.size()) < 0) {
            children.insert(point.mid(prefix.size()), &m_pEntries->at(static_cast<size_t>(it.value())));
        }
    }
    return children;
}
