// Folder listings, filters and the has-children test of the folder tree.
#include "FileTreeListing.h"

#include "FileDescriptor.h"
#include "FileName.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileTreeListing {
namespace {

// True only for "." and ".."; a name such as ".x" or "..x" is an ordinary dotted entry and is
// kept.
bool IsDotEntry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Closes a DIR stream (and its descriptor) on every way out.
class DirStream
{
public:
    // fdopendir takes over the descriptor only on success, so Release runs only then; on failure
    // fd keeps it and m_dir stays null, which every caller tests through get().
    explicit DirStream(FileDescriptor fd) : m_dir(fd.IsOpen() ? ::fdopendir(fd.Get()) : nullptr)
    {
        if (m_dir) {
            fd.Release(); // the stream owns it now
        }
    }
    ~DirStream()
    {
        if (m_dir) {
            ::closedir(m_dir);
        }
    }
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;
    DIR* get() const { return m_dir; }
    // -1 when no stream is open, so callers check get() before using it.
    int fd() const { return m_dir ? ::dirfd(m_dir) : -1; }

private:
    DIR* m_dir;
};

// Where a link points, worked out from its text alone (no component is
// looked up), so that a link into a slow volume is recognised untouched.
QString LexicalLinkTarget(int dirFd, const char* name, const QString& folder)
{
    // A target of 4096 bytes or more fills the buffer and may be cut short, so it is treated like
    // a failed read and yields an empty string.
    char buffer[4096];
    const ssize_t length = ::readlinkat(dirFd, name, buffer, sizeof buffer);
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof buffer)) {
        return QString();
    }
    const QString target = QFile::decodeName(QByteArray(buffer, static_cast<int>(length)));
    if (target.startsWith(QLatin1Char('/'))) {
        return QDir::cleanPath(target);
    }
    // A relative target is resolved against the listed folder: folder "/mnt/links" and target
    // "../net/share" give "/mnt/net/share".
    return QDir::cleanPath(JoinPath(folder, target));
}

struct EntryKind
{
    bool bFolder = false;
    bool bLink = false;
    bool bSlow = false;
};

// Folder or file, link or not, slow or not, touching nothing slow unless
// the listing already runs on a worker (slowFolder).
EntryKind Classify(int dirFd, const dirent* entry, const QString& folder, const MountEntry* mount,
                   const MountTable& mounts, bool slowFolder)
{
    // bSlow starts as slowFolder, so every entry of a listing run on a worker is marked slow.
    EntryKind kind;
    kind.bSlow = slowFolder;
    // A slow volume mounted on this entry is reported as a folder without any stat, so the UI
    // thread never waits on it.
    if (mount && mount->IsSlow() && !slowFolder) {
        kind.bFolder = true;
        kind.bSlow = true;
        return kind;
    }
    unsigned char type = entry->d_type;
    // Some file systems leave d_type unset; fstatat without following links then supplies the
    // type, and a failed stat leaves the entry as a plain file.
    if (type == DT_UNKNOWN) {
        struct stat st;
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return kind;
        }
        type = S_ISLNK(st.st_mode) ? DT_LNK : (S_ISDIR(st.st_mode) ? DT_DIR : DT_REG);
    }
    if (type == DT_DIR) {
        kind.bFolder = true;
        return kind;
    }
    if (type != DT_LNK) {
        return kind;
    }
    kind.bLink = true;
    // On the UI thread, a link whose text points into a slow volume is not followed; it is assumed
    // to be a slow folder.
    if (!slowFolder) {
        const QString target = LexicalLinkTarget(dirFd, entry->d_name, folder);
        if (!target.isEmpty() && mounts.IsSlowPath(target)) {
            kind.bFolder = true; // cannot tell without touching it; a failed listing later says
            kind.bSlow = true;
            return kind;
        }
    }
    struct stat st;
    // This fstatat follows the link, so a link to a folder counts as a folder and a dangling link
    // as a file.
    kind.bFolder = ::fstatat(dirFd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    return kind;
}

// The attribute bits of an entry that mask asks about; the costly ones
// (read-only, compressed, encrypted) only when the mask names them.
quint32 Attributes(int dirFd, const char* name, bool folder, bool slow, quint32 mask)
{
    // Only the directory and hidden bits come without a system call; hidden just means the name
    // starts with '.'.
    quint32 attributes = folder ? quint32(FILE_ATTRIBUTE_DIRECTORY) : 0u;
    if (name[0] == '.') {
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    constexpr quint32 statBits =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED;
    // With the default masks, 0x1106 & 0x4801 is 0, so no statx call is made at all; slow entries
    // seen on the UI thread skip it too. AT_STATX_DONT_SYNC lets a network file system answer from
    // its cache.
    if ((mask & statBits) == 0 || slow) {
        return attributes;
    }
    struct statx stx;
    if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_MODE, &stx) != 0) {
        return attributes;
    }
    // Read-only means the owner's write bit is clear, whoever runs the program.
    if ((stx.stx_mode & S_IWUSR) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (stx.stx_attributes & STATX_ATTR_COMPRESSED) {
        attributes |= FILE_ATTRIBUTE_COMPRESSED;
    }
    if (stx.stx_attributes & STATX_ATTR_ENCRYPTED) {
        attributes |= FILE_ATTRIBUTE_ENCRYPTED;
    }
    return attributes;
}

bool FolderPasses(quint32 attributes, const FileTreeFilter& filter)
{
    // A folder passes only when it carries none of the masked bits; ".config" gets bit 0x2, which
    // the default mask hides.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & filter.nFolderHideMask) == 0;
}

bool FilePasses(quint32 attributes, const QString& name, const FileTreeFilter& filter)
{
    return filter.bShowFiles && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & filter.nFileHideMask) == 0 && MatchesAnyPattern(name, filter.arrFilePatterns);
}

// The has-children test on an open folder descriptor (taken over).
bool HasChildrenFd(FileDescriptor fd, const QString& folder, const FileTreeFilter& filter,
                   const MountTable& mounts, bool slowFolder)
{
    DirStream dir(std::move(fd));
    if (!dir.get()) {
        return false;
    }
    // Attributes is asked for the bits of both masks, so one call serves whichever test the entry
    // reaches.
    const quint32 bothMasks = filter.nFolderHideMask | (filter.bShowFiles ? filter.nFileHideMask : 0);
    while (const dirent* entry = ::readdir(dir.get())) {
        if (IsDotEntry(entry->d_name)) {
            continue;
        }
        // Quick ways past entries that cannot pass, before anything costly.
        const bool hidden = entry->d_name[0] == '.';
        // A dotted name is skipped before any stat when folders hide it and files are either not
        // shown or hide it as well.
        if (hidden && (filter.nFolderHideMask & FILE_ATTRIBUTE_HIDDEN) &&
            (!filter.bShowFiles || (filter.nFileHideMask & FILE_ATTRIBUTE_HIDDEN))) {
            continue;
        }
        // With files off, an entry whose type is known to be neither folder nor link can never
        // pass.
        if (!filter.bShowFiles && entry->d_type != DT_DIR && entry->d_type != DT_LNK &&
            entry->d_type != DT_UNKNOWN) {
            continue;
        }
        const MountEntry* mount = nullptr;
        // The mount is looked up only when Classify would otherwise stat an unknown entry, which
        // could block on a slow mount; a DT_DIR entry needs no stat.
        if (entry->d_type == DT_UNKNOWN && !slowFolder) {
            mount = mounts.MountAt(JoinPath(folder, QFile::decodeName(entry->d_name)));
        }
        const EntryKind kind = Classify(dir.fd(), entry, folder, mount, mounts, slowFolder);
        const quint32 attributes =
            Attributes(dir.fd(), entry->d_name, kind.bFolder, kind.bSlow && !slowFolder, bothMasks);
        // Returning at the first passing entry keeps the test cheap on large folders.
        if (kind.bFolder) {
            if (FolderPasses(attributes, filter)) {
                return true;
            }
            continue;
        }
        bool usable = true;
        if (FilePasses(attributes, DecodeFileName(QByteArray(entry->d_name), &usable), filter)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool MatchesPattern(const QString& name, const QString& pattern)
{
    // "*.*" is special-cased because the wildcard loop would demand a dot, so "README" would fail
    // it.
    if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*")) {
        return true;
    }
    // Greedy matching with one back-tracking point per '*'.
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern.at(p) == QLatin1Char('?') ||
                                          pattern.at(p).toCaseFolded() == name.at(n).toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            // On a mismatch after a '*', that star swallows one more name character and matching
            // resumes just after it.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name, so "abc" matches "abc*".
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
        ++p;
    }
    return p == pattern.size();
}

bool MatchesAnyPattern(const QString& name, const QStringList& patterns)
{
    for (const QString& pattern : patterns) {
        if (MatchesPattern(name, pattern)) {
            return true;
        }
    }
    return false;
}

QString JoinPath(const QString& folder, const QString& name)
{
    // "/" and "usr" give "/usr", not "//usr"; "/home" and "a" give "/home/a".
    if (folder.endsWith(QLatin1Char('/'))) {
        return folder + name;
    }
    return folder + QLatin1Char('/') + name;
}

FolderListing ListFolder(const QString& folder, const FileTreeFilter& filter, const MountTable& mounts,
                         bool testChildren, bool slowFolder)
{
    FolderListing listing;
    DirStream dir(
        FileDescriptor(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!dir.get()) {
        // Only an open failure clears bOk; entries that cannot be classified still appear, as
        // files.
        listing.nError = errno;
        return listing;
    }
    listing.bOk = true;
    // Mount points directly under folder, keyed by child name, fetched once for the whole loop.
    const QHash<QString, const MountEntry*> childMounts = mounts.ChildMounts(folder);
    const quint32 bothMasks = filter.nFolderHideMask | (filter.bShowFiles ? filter.nFileHideMask : 0);
    std::vector<FileTreeEntry> files;
    while (const dirent* raw = ::readdir(dir.get())) {
        if (IsDotEntry(raw->d_name)) {
            continue;
        }
        // With files off, a dotted name hidden by the folder mask can never pass, so it is dropped
        // before any stat.
        if (!filter.bShowFiles && raw->d_name[0] == '.' && (filter.nFolderHideMask & FILE_ATTRIBUTE_HIDDEN)) {
            continue;
        }
        if (!filter.bShowFiles && raw->d_type != DT_DIR && raw->d_type != DT_LNK &&
            raw->d_type != DT_UNKNOWN) {
            continue;
        }
        FileTreeEntry entry;
        entry.baName = QByteArray(raw->d_name);
        bool usable = true;
        entry.strName = DecodeFileName(entry.baName, &usable);
        entry.bUnusable = !usable;
        // The lossy text of an undecodable name cannot be relied on to name a mount, so the lookup
        // is skipped for it.
        const MountEntry* mount =
            childMounts.isEmpty() || entry.bUnusable ? nullptr : childMounts.value(entry.strName);
        const EntryKind kind = Classify(dir.fd(), raw, folder, mount, mounts, slowFolder);
        const quint32 attributes =
            Attributes(dir.fd(), raw->d_name, kind.bFolder, kind.bSlow && !slowFolder, bothMasks);
        entry.bFolder = kind.bFolder;
        entry.bLink = kind.bLink;
        entry.bSlow = kind.bSlow;
        entry.bMountPoint = mount != nullptr;
        if (entry.bFolder) {
            if (!FolderPasses(attributes, filter)) {
                continue;
            }
            if (entry.bUnusable) {
                entry.bHasChildren = false; // its contents cannot be named
            } else if (!testChildren || entry.bSlow) {
                entry.bHasChildren = true;
            } else {
                // Opened relative to the listed folder's descriptor, so it is the entry just read;
                // a failed open counts as no children.
                FileDescriptor childFd(::openat(dir.fd(), raw->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                entry.bHasChildren =
                    childFd.IsOpen() &&
                    HasChildrenFd(std::move(childFd), JoinPath(folder, entry.strName), filter, mounts, false);
            }
            listing.arrEntries.push_back(std::move(entry));
        } else if (FilePasses(attributes, entry.strName, filter)) {
            // Files are held back so that every subfolder precedes every file, each group keeping
            // readdir order.
            files.push_back(std::move(entry));
        }
    }
    for (FileTreeEntry& file : files) {
        listing.arrEntries.push_back(std::move(file));
    }
    return listing;
}

bool HasChildren(const QString& folder, const FileTreeFilter& filter, const MountTable& mounts)
{
    // A folder that cannot be opened reports no children.
    FileDescriptor fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.IsOpen() && HasChildrenFd(std::move(fd), folder, filter, mounts, false);
}

quint8 ColourAttribute(const QString& path)
{
    struct statx stx;
    // A mask of 0 asks for no basic fields; stx_attributes is filled regardless.
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, 0,
                &stx) != 0) {
        return 0;
    }
    // Only attribute bits the file system reports as supported are kept; the result runs 0 to 3, 3
    // meaning both.
    const quint64 attributes = stx.stx_attributes & stx.stx_attributes_mask;
    return static_cast<quint8>(((attributes & STATX_ATTR_COMPRESSED) ? 1 : 0) |
                               ((attributes & STATX_ATTR_ENCRYPTED) ? 2 : 0));
}

} // namespace FileTreeListing
