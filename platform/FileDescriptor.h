// An owning file descriptor, and the one way the program opens a file that
// it reads: a regular file only, never blocking on a pipe or a device.
#pragma once

#include <QString>

// Owns one descriptor and closes it when it goes; moves, never copies.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    // Gives the descriptor up without closing it.
    int Release();
    // Closes now; 0, or the errno of a failed close (a write that the close
    // reports as lost). Closing nothing is 0.
    int Close();

private:
    int m_fd = -1;
};

// Why OpenRegularFile gave no descriptor when the path exists but is neither
// a regular file nor a folder (a named pipe, a device, a socket).
inline constexpr int kErrorNotRegularFile = -1;

enum class ReadMode
{
    Blocking,   // ordinary reads: O_NONBLOCK is cleared once the file is known to be regular
    NonBlocking // the descriptor keeps O_NONBLOCK
};

// Opens path read-only (O_NONBLOCK, O_CLOEXEC) and keeps it only when it is a
// regular file, so a named pipe or a device called "x.mp3" never blocks the
// open and is never read. On failure the descriptor is closed and error (when
// given) holds the errno of the open, EISDIR for a folder, or
// kErrorNotRegularFile; on success it is 0.
FileDescriptor OpenRegularFile(const QString& path, int* error = nullptr, ReadMode mode = ReadMode::Blocking);

// The text for an error of OpenRegularFile: the system's text, or
// "Not a regular file".
QString FileErrorText(int error);
