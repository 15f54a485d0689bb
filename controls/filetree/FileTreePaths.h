// Path tests the folder tree's files share: containment, existence of a
// name, and the clean form of a folder path.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace FileTreePaths {

// path is folder or lies below it ("/" holds every absolute path).
inline bool IsAtOrBelow(const QString& path, const QString& folder)
{
    if (folder.isEmpty()) {
        return false;
    }
    if (folder == QLatin1String("/")) {
        return path.startsWith(QLatin1Char('/'));
    }
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/'));
}

// The path exists as a name (a dangling link counts).
inline bool NameExists(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The folder path without "." and ".." parts or a trailing '/'; empty stays empty.
inline QString CleanFolder(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

} // namespace FileTreePaths
