// The output file of a task and the open test of a source file.
#include "OutputPath.h"

#include "FileDescriptor.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QByteArray Bytes(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

QString OutputFolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // A path with no slash, or whose only slash is at index 0 as in "/a.mp3", gives an empty
    // folder, which the caller skips creating.
    if (slash <= 0) {
        return QString();
    }
    return path.left(slash);
}

QString MakeUniquePath(const QString& path, bool* pbCreated)
{
    if (pbCreated) {
        *pbCreated = false;
    }
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot in a folder name is no extension.
    const bool hasExtension = dot > slash;
    const QString stem = hasExtension ? path.left(dot) : path;
    const QString extension = hasExtension ? path.mid(dot) : QString();

    QString candidate;
    for (int n = 2; n < 1000000; ++n) {
        candidate = stem + QStringLiteral(" (") + QString::number(n) + u')' + extension;
        // O_EXCL tests and creates in one step, so no other process can take the name between
        // check and use; pbCreated reports that the file now exists.
        FileDescriptor fd(
            ::open(Bytes(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.IsOpen()) {
            if (pbCreated) {
                *pbCreated = true;
            }
            return candidate;
        }
        // Any error but an existing name ends the search, and the name is returned uncreated.
        if (errno != EEXIST) {
            return candidate;
        }
    }
    return candidate;
}

bool IsOneOfTheSources(const QString& path, const std::vector<CFileToBeJoin>& files)
{
    struct stat out;
    // Matching by device and inode catches another spelling or a link to a source, while a missing
    // output is never a source.
    if (::stat(Bytes(path).constData(), &out) != 0) {
        return false;
    }
    for (const CFileToBeJoin& file : files) {
        struct stat in;
        if (::stat(Bytes(file.m_strPath).constData(), &in) == 0 && in.st_dev == out.st_dev &&
            in.st_ino == out.st_ino) {
            return true;
        }
    }
    return false;
}

bool CheckSource(const QString& path, QString* error)
{
    int failure = 0;
    if (OpenRegularFile(path, &failure, ReadMode::NonBlocking).IsOpen()) {
        return true;
    }
    if (error) {
        *error = FileErrorText(failure).left(1024);
    }
    return false;
}
