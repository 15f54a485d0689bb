// The folder scan of the loaders: the accepted files of one folder and,
// when asked, of all its subfolders, found without widgets so that it runs
// on a loader thread.
#pragma once

#include "InformationReader.h"

#include <QString>

#include <functional>

// One scan of a folder tree. Each Run keeps its own record of the folders
// entered, so one object may be used by one thread at a time and separate
// objects on any number of threads.
//
// What a scan reports: regular files (also through a link) whose extension is
// accepted in any case; hidden names are passed over, files and folders alike.
// A folder's own files come first, then its subfolders, each in byte order of
// the names. Names are taken literally ("*.mp3" is one name, not a pattern).
// A link is followed, but no folder (device and inode) is entered twice, so a
// link back up the tree ends there. Kernel file systems (/proc, /sys, ...)
// are never entered. A name that is not valid UTF-8, in the file or in any
// folder on its way, flags the found file as undecodable.
class FolderScan
{
public:
    using StopPredicate = std::function<bool()>;
    using FileCallback = std::function<void(const FoundFile&)>;
    using FolderCallback = std::function<void(const QString&)>;

    // shouldStop is asked before every entry and every folder; once it says
    // true the scan ends without reporting more.
    explicit FolderScan(StopPredicate shouldStop = {});

    // Called with each folder's path as it is entered (for a "Scanning" title).
    void SetFolderCallback(FolderCallback onFolder) { m_onFolder = std::move(onFolder); }

    // Scans folder and reports every found file to onFile. False when the
    // stop predicate ended the scan; a folder that cannot be opened reports
    // nothing and is not an error.
    bool Run(const QString& folder, bool includeSubfolders, const FileCallback& onFile) const;

private:
    StopPredicate m_shouldStop;
    FolderCallback m_onFolder;
};

// True when the open folder lies on a kernel or plumbing file system (proc,
// sysfs, cgroup, ...) that holds no user files.
bool IsPseudoFileSystem(int folderFd);
