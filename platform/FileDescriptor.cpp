// An owning file descriptor and the regular-file open.
#include "FileDescriptor.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileDescriptor::~FileDescriptor()
{
    Close();
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    // Without this check a self-move would close the descriptor and then take back -1 from the now
    // empty other.
    if (this != &other) {
        Close();
        m_fd = other.Release();
    }
    return *this;
}

int FileDescriptor::Release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

int FileDescriptor::Close()
{
    // Releasing first leaves this object at -1 before the close runs, so a failed close is never
    // tried again by the destructor.
    const int fd = Release();
    // A close interrupted by a signal has still released the descriptor on
    // Linux; it is never retried.
    return fd >= 0 && ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

FileDescriptor OpenRegularFile(const QString& path, int* error, ReadMode mode)
{
    // Each failure returns a fresh empty descriptor; the already open fd is closed by its
    // destructor as the function returns.
    const auto fail = [error](int code) {
        if (error) {
            *error = code;
        }
        return FileDescriptor();
    };
    // O_NONBLOCK keeps the open of a named pipe with no writer from waiting.
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen()) {
        return fail(errno);
    }
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) {
        return fail(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return fail(S_ISDIR(st.st_mode) ? EISDIR : kErrorNotRegularFile);
    }
    if (mode == ReadMode::Blocking) {
        // Reading the flags first keeps every other status flag; only O_NONBLOCK is taken off.
        const int flags = ::fcntl(fd.Get(), F_GETFL);
        if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
            return fail(errno);
        }
    }
    if (error) {
        *error = 0;
    }
    return fd;
}

QString FileErrorText(int error)
{
    // kErrorNotRegularFile is -1, which no errno value is, so it needs its own text.
    return error == kErrorNotRegularFile ? QStringLiteral("Not a regular file") : qt_error_string(error);
}
