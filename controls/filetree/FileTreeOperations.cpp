// The folder tree's disk operations over the system calls.
#include "FileTreeOperations.h"

#include "FileDescriptor.h"
#include "FileTreeTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace FileTreeOperations {
namespace {

QByteArray Encoded(const QString& path)
{
    // QFile::encodeName gives the local 8-bit form of the path that every system call below takes.
    return QFile::encodeName(path);
}

bool Exists(const QString& path)
{
    struct stat st;
    // lstat, so a dangling link still counts as taken and its name is never offered as free.
    return ::lstat(Encoded(path).constData(), &st) == 0;
}

Result Ok()
{
    return Result{true, 0};
}

Result Failed(int error)
{
    // A failure never carries 0: Failed(0) reports EIO.
    return Result{false, error != 0 ? error : EIO};
}

// Identity of a file without following a link: device, inode and mount.
struct Identity
{
    bool bOk = false;
    bool bDir = false;
    bool bHasMountId = false;
    dev_t nDev = 0;
    ino_t nIno = 0;
    quint64 nMountId = 0;
};

Identity IdentityAt(int dirFd, const char* name)
{
    Identity id;
    struct statx stx;
    // AT_NO_AUTOMOUNT keeps the look from triggering an automount; the kernel may leave
    // STATX_MNT_ID unfilled, which bHasMountId records.
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO | STATX_MNT_ID,
                &stx) != 0) {
        return id;
    }
    id.bOk = true;
    id.bDir = S_ISDIR(stx.stx_mode);
    id.nDev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
    id.nIno = stx.stx_ino;
    id.bHasMountId = (stx.stx_mask & STATX_MNT_ID) != 0;
    id.nMountId = stx.stx_mnt_id;
    return id;
}

bool SameVolume(const Identity& a, const Identity& b)
{
    if (a.nDev != b.nDev) {
        return false;
    }
    // The device must match; mount ids decide only when both are known, so two bind mounts of one
    // device count as different volumes.
    return !(a.bHasMountId && b.bHasMountId) || a.nMountId == b.nMountId;
}

// Removes name in dirFd: a non-folder (a link too) is unlinked; a folder is
// emptied first, never past a change of volume.
int RemoveEntry(int dirFd, const char* name, const Identity& volume)
{
    const Identity id = IdentityAt(dirFd, name);
    if (!id.bOk) {
        // errno here is the one left by the failed statx.
        return errno;
    }
    if (!id.bDir) {
        return ::unlinkat(dirFd, name, 0) == 0 ? 0 : errno;
    }
    // Checked before opening, so the walk never enters a volume mounted inside the tree and
    // returns EXDEV instead.
    if (!SameVolume(id, volume)) {
        return EXDEV;
    }
    // O_NOFOLLOW plus the inode and device comparison below ensure the folder opened is the one
    // just examined.
    const FileDescriptor fd(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsOpen()) {
        return errno;
    }
    struct stat opened;
    if (::fstat(fd.Get(), &opened) != 0 || opened.st_ino != id.nIno || opened.st_dev != id.nDev) {
        return EAGAIN; // replaced between the look and the open
    }
    // Names are gathered and the stream closed before any removal, so nothing is deleted while the
    // directory is being read, and only fd stays open per level of depth.
    std::vector<QByteArray> names;
    {
        FileDescriptor listFd(::dup(fd.Get()));
        DIR* dir = listFd.IsOpen() ? ::fdopendir(listFd.Get()) : nullptr;
        if (!dir) {
            return errno;
        }
        listFd.Release(); // the stream owns it now
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray child(entry->d_name);
            if (child != "." && child != "..") {
                names.push_back(child);
            }
        }
        ::closedir(dir);
    }
    // The first failure stops the walk and is returned; whatever was removed before it stays
    // removed.
    for (const QByteArray& child : names) {
        const int error = RemoveEntry(fd.Get(), child.constData(), volume);
        if (error != 0) {
            return error;
        }
    }
    return ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

QString ParentOf(const QString& path)
{
    const QString parent = QFileInfo(path).path();
    // Falls back to "." when Qt yields an empty path, so there is always a parent to open.
    return parent.isEmpty() ? QStringLiteral(".") : parent;
}

} // namespace

bool IsValidName(const QString& name)
{
    // Refuses empty, ".", "..", any '/' and NUL, none of which a single path component can be.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString FreeNewFolderName(const QString& folder)
{
    const QString base = QStringLiteral("New Folder");
    for (int number = 1; number < 1000000; ++number) {
        // Tries "New Folder", then "New Folder (2)", "New Folder (3)" and so on; there is no
        // "(1)".
        const QString name = number == 1 ? base : base + QStringLiteral(" (%1)").arg(number);
        if (!Exists(QDir(folder).filePath(name))) {
            return name;
        }
    }
    return QString();
}

Result CreateFolder(const QString& folder, const QString& name, QString* createdName)
{
    if (!name.isEmpty()) {
        if (!IsValidName(name)) {
            return Failed(EINVAL);
        }
        // Mode 0777 is narrowed by the process umask.
        if (::mkdir(Encoded(QDir(folder).filePath(name)).constData(), 0777) != 0) {
            return Failed(errno);
        }
        *createdName = name;
        return Ok();
    }
    // Another program may take a proposed name between the look and the
    // creation; then the next free one is tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString proposed = FreeNewFolderName(folder);
        if (proposed.isEmpty()) {
            return Failed(EEXIST);
        }
        if (::mkdir(Encoded(QDir(folder).filePath(proposed)).constData(), 0777) == 0) {
            *createdName = proposed;
            return Ok();
        }
        // Only EEXIST means the race was lost; any other error ends the attempt, and after 100
        // lost races EEXIST is returned.
        if (errno != EEXIST) {
            return Failed(errno);
        }
    }
    return Failed(EEXIST);
}

Result RenameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = Encoded(from);
    const QByteArray target = Encoded(to);
    // RENAME_NOREPLACE has the kernel refuse an existing target in the same step as the rename.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
        return Ok();
    }
    // Only EINVAL and ENOSYS, the flag or call not being supported, lead to the fallback.
    if (errno != EINVAL && errno != ENOSYS) {
        return Failed(errno);
    }
    // A file system without the flag (some network ones): look first. The
    // gap between the look and the rename cannot be closed there.
    if (Exists(to)) {
        return Failed(EEXIST);
    }
    return ::rename(source.constData(), target.constData()) == 0 ? Ok() : Failed(errno);
}

bool TouchesMount(const QString& path, const MountTable& mounts)
{
    const QString clean = QDir::cleanPath(path);
    const Identity self = IdentityAt(AT_FDCWD, Encoded(clean).constData());
    // When the path cannot be examined, only the mount table is consulted.
    if (!self.bOk) {
        return mounts.HasMountAtOrBelow(clean);
    }
    struct stat st;
    if (::lstat(Encoded(clean).constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        return false; // a link is removed or renamed as a link
    }
    if (mounts.HasMountAtOrBelow(clean)) {
        return true;
    }
    // The canonical path catches a path that reaches a mount only through a link in a parent
    // component.
    const QString resolved = QFileInfo(clean).canonicalFilePath();
    if (!resolved.isEmpty() && resolved != clean && mounts.HasMountAtOrBelow(resolved)) {
        return true;
    }
    const Identity parent = IdentityAt(AT_FDCWD, Encoded(ParentOf(clean)).constData());
    // A device or mount id differing from the parent's shows a mount point even if the table does
    // not list it.
    return parent.bOk && !SameVolume(self, parent);
}

Result MoveToTrash(const QString& path, const MountTable& mounts)
{
    const int error = FileTreeTrash::MoveToTrash(path, mounts);
    // Any nonzero error from the trash code becomes a failed Result.
    return error == 0 ? Ok() : Failed(error);
}

Result DeletePermanently(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const QByteArray parent = Encoded(ParentOf(clean));
    const QByteArray name = Encoded(QFileInfo(clean).fileName());
    // cleanPath of "/" has an empty file name, and ".." can remain at the start of a relative
    // path, so these are refused instead of removing a parent.
    if (name.isEmpty() || name == "." || name == "..") {
        return Failed(EINVAL);
    }
    const FileDescriptor parentFd(::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd.IsOpen()) {
        return Failed(errno);
    }
    const Identity top = IdentityAt(parentFd.Get(), name.constData());
    // The parent's identity comes through the same descriptor, so both describe the directory
    // actually opened.
    const Identity parentId = IdentityAt(parentFd.Get(), ".");
    int error = 0;
    if (!top.bOk) {
        error = errno;
    } else if (top.bDir && parentId.bOk && !SameVolume(top, parentId)) {
        error = EBUSY; // the folder is itself a mount point
    } else {
        // top is the volume for the whole walk, so no folder on another volume below it is
        // emptied.
        error = RemoveEntry(parentFd.Get(), name.constData(), top);
    }
    return error == 0 ? Ok() : Failed(error);
}

} // namespace FileTreeOperations
