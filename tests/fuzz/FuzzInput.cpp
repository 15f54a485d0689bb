// The fuzz targets' input files: a memfd, or a file in a private folder.
#include "FuzzInput.h"

#include "StreamReader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace FuzzInput {

namespace {

// Empties the file before writing, so a shorter input leaves no tail of the previous one. Each
// write goes to an explicit offset with pwrite, so the descriptor's own offset is neither used nor
// moved. A short write loops on the rest, and a zero or negative return fails. With size 0 only
// the truncation happens, and the result is true.
bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    if (::ftruncate(fd, 0) != 0)
        return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Prints the errno message after what, then aborts, so the fuzzer records a crash instead of going
// on with an input that was never written.
[[noreturn]] void Fail(const char* what)
{
    std::perror(what);
    std::abort();
}

} // namespace

QString Folder()
{
    // The lambda runs once per process, and HOME and XDG_CONFIG_HOME are set before the first
    // caller gets the path. The atexit handler only deletes the folder on a normal exit.
    static QTemporaryDir* dir = [] {
        auto* made = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/tarnwick-fuzz-XXXXXX"));
        if (!made->isValid())
            Fail("tarnwick fuzz folder");
        const QByteArray home = QFile::encodeName(made->path());
        const QByteArray config = home + "/.config";
        QDir().mkpath(QFile::decodeName(config));
        ::setenv("HOME", home.constData(), 1);
        ::setenv("XDG_CONFIG_HOME", config.constData(), 1);
        // Removed when the process ends normally (libFuzzer calls exit()).
        std::atexit([] { delete dir; });
        return made;
    }();
    return dir->path();
}

int MemoryFile(const uint8_t* data, size_t size)
{
    // Created on the first call and kept; MFD_CLOEXEC keeps it out of any child process. A failed
    // creation aborts on that first call.
    static const int fd = ::memfd_create("tarnwick-fuzz", MFD_CLOEXEC);
    if (fd < 0)
        Fail("memfd_create");
    // Each call replaces the whole content, so the same descriptor holds exactly the current
    // input.
    if (!WriteAll(fd, data, size))
        Fail("memfd write");
    return fd;
}

QString DiskFile(const QString& name, const uint8_t* data, size_t size)
{
    // The same name on every input overwrites one file in the private folder instead of piling up
    // files.
    return WriteFile(Folder() + QLatin1Char('/') + name, data, size);
}

QString WriteFile(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    // Truncate drops the earlier content, and a write shorter than size counts as a failure and
    // aborts.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
            static_cast<qint64>(size))
        Fail("fuzz input file");
    return path;
}

void InitInfoDecoderOrAbort()
{
    QString error;
    // On failure InitInfoDecoder fills error, which is printed before the abort.
    if (!InitInfoDecoder(&error)) {
        std::fprintf(stderr, "libmpg123: %s\n", qPrintable(error));
        std::abort();
    }
}

} // namespace FuzzInput
