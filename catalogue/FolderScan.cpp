// The folder scan: readdir on folder descriptors, names compared as bytes.
#include "FolderScan.h"

#include "FileDescriptor.h"
#include "FileName.h"
#include "FileTypes.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// Magic numbers the kernel does not export in every header version.
constexpr unsigned long kFuseCtlMagic = 0x65735543;
constexpr unsigned long kConfigFsMagic = 0x62656570;
constexpr unsigned long kMqueueMagic = 0x19800202;
constexpr unsigned long kRpcPipeFsMagic = 0x67596969;

using FolderId = std::pair<dev_t, ino_t>;

// One recursive walk for a single Run. It holds references to the scan's predicate and callbacks,
// so it must not outlive Run. m_entered belongs to this walk alone, which is why separate Runs
// never share it.
class Walk
{
public:
    Walk(const FolderScan::StopPredicate& shouldStop, const FolderScan::FolderCallback& onFolder,
         const FolderScan::FileCallback& onFile, bool includeSubfolders)
        : m_shouldStop(shouldStop), m_onFolder(onFolder), m_onFile(onFile), m_bSubfolders(includeSubfolders)
    {
    }

    // Scans the open folder fd, whose path is path; false when stopped.
    bool Folder(FileDescriptor fd, const QString& path, bool pathUsable)
    {
        // A stop yields false, and every caller passes that false straight up, so the whole walk
        // ends with nothing more reported.
        if (Stopped()) {
            return false;
        }
        struct stat folderStat = {};
        // A folder already entered, such as one reached again through a link back up the tree,
        // returns true rather than false. The walk then simply goes on with its siblings.
        if (::fstat(fd.Get(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode) ||
            !m_entered.insert(FolderId(folderStat.st_dev, folderStat.st_ino)).second ||
            IsPseudoFileSystem(fd.Get())) {
            return true;
        }
        if (m_onFolder) {
            m_onFolder(path);
        }
        // fdopendir takes the descriptor; a duplicate stays for openat/fstatat.
        const int dirFd = fd.Get();
        // fdopendir takes ownership of the descriptor it is given, and closedir closes it. Listing
        // a duplicate keeps dirFd, still owned by fd, valid for the fstatat and openat calls
        // below.
        FileDescriptor listed(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
        DIR* dir = listed.IsOpen() ? ::fdopendir(listed.Get()) : nullptr;
        if (!dir) {
            return true;
        }
        // Release only after fdopendir succeeded; if it failed, listed still owns the duplicate
        // and closes it.
        listed.Release();                                        // closedir closes it
        std::vector<std::pair<QByteArray, unsigned char>> names; // name, d_type
        bool stopped = false;
        // All names are gathered and the stream is closed before any callback or recursion. So
        // each level keeps only its folder descriptor open while deeper folders are walked.
        while (const dirent* entry = ::readdir(dir)) {
            if (Stopped()) {
                stopped = true;
                break;
            }
            if (::strcmp(entry->d_name, ".") == 0 || ::strcmp(entry->d_name, "..") == 0) {
                continue;
            }
            names.emplace_back(QByteArray(entry->d_name), entry->d_type);
        }
        ::closedir(dir);
        if (stopped) {
            return false;
        }
        // Pairs compare by the name's bytes first, so "B.mp3" (0x42) sorts before "a.mp3" (0x61).
        std::sort(names.begin(), names.end());

        const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        std::vector<std::pair<QByteArray, QString>> subfolders; // name, its text
        for (const auto& [name, type] : names) {
            if (Stopped()) {
                return false;
            }
            bool usable = true;
            const QString text = DecodeFileName(name, &usable);
            const bool accepted = HasAcceptedExtension(text);
            // A plain file of another type needs no stat (cover.jpg beside the songs).
            if (IsSkippedByFolderScans(text) || (!accepted && (type == DT_REG || !m_bSubfolders))) {
                continue;
            }
            struct stat st = {};
            // Flags 0 follow a link, so a link counts as whatever it points to.
            if (::fstatat(dirFd, name.constData(), &st, 0) != 0) {
                continue; // gone, a dangling link, or no access
            }
            // Folders are only collected here and walked after all files of this folder, which
            // gives the files-first order.
            if (S_ISDIR(st.st_mode)) {
                if (m_bSubfolders) {
                    subfolders.emplace_back(name, text);
                }
                continue;
            }
            if (!S_ISREG(st.st_mode) || !accepted) {
                continue;
            }
            FoundFile file;
            file.strName = text;
            file.strPath = prefix + text;
            file.nLength = static_cast<qint64>(st.st_size);
            // Nanoseconds are truncated to milliseconds: 10 s plus 999,999,999 ns becomes 10,999
            // ms.
            file.lastWrite = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(st.st_mtim.tv_sec) * 1000 +
                                                            st.st_mtim.tv_nsec / 1000000);
            // One undecodable folder name on the way flags every file beneath it.
            file.bUndecodableName = !pathUsable || !usable;
            m_onFile(file);
        }
        for (const auto& [name, text] : subfolders) {
            if (Stopped()) {
                return false;
            }
            // O_DIRECTORY makes this fail if the name stopped being a folder after fstatat, and
            // that entry is then skipped.
            FileDescriptor sub(
                ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
            if (!sub.IsOpen()) {
                continue;
            }
            bool usable = true;
            DecodeFileName(name, &usable);
            // Recursion depth equals folder depth.
            if (!Folder(std::move(sub), prefix + text, pathUsable && usable)) {
                return false;
            }
        }
        return true;
    }

private:
    // With no predicate the walk never stops.
    bool Stopped() const { return m_shouldStop && m_shouldStop(); }

    const FolderScan::StopPredicate& m_shouldStop;
    const FolderScan::FolderCallback& m_onFolder;
    const FolderScan::FileCallback& m_onFile;
    const bool m_bSubfolders;
    std::set<FolderId> m_entered;
};

} // namespace

bool IsPseudoFileSystem(int folderFd)
{
    struct statfs fs = {};
    // When fstatfs fails the folder is treated as ordinary and scanned.
    if (::fstatfs(folderFd, &fs) != 0) {
        return false;
    }
    // The cast lets f_type, whatever its signed type, match the unsigned constants.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case SECURITYFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case kConfigFsMagic:
    case kFuseCtlMagic:
    case HUGETLBFS_MAGIC:
    case kMqueueMagic:
    case BINFMTFS_MAGIC:
    case EFIVARFS_MAGIC:
    case kRpcPipeFsMagic:
    case NSFS_MAGIC:
    case SELINUX_MAGIC:
        return true;
    default:
        return false;
    }
}

FolderScan::FolderScan(StopPredicate shouldStop) : m_shouldStop(std::move(shouldStop)) {}

bool FolderScan::Run(const QString& folder, bool includeSubfolders, const FileCallback& onFile) const
{
    const QByteArray encoded = QFile::encodeName(folder);
    FileDescriptor fd(::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen()) {
        // An unopenable folder counts as a stop only if the predicate already says so.
        return !(m_shouldStop && m_shouldStop());
    }
    Walk walk(m_shouldStop, m_onFolder, onFile, includeSubfolders);
    // The root path comes in as text, so only names read from disk can be undecodable.
    return walk.Folder(std::move(fd), folder, true);
}
