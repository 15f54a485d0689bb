// Whether listed files are still on disk, looked at on a thread of its own so
// that a dead network mount never freezes the window.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <vector>

class QObject;

enum class FileState
{
    Present, // the path names something that can be looked at
    Gone,    // nothing there any more (ENOENT, ENOTDIR)
    Unknown, // it could not be looked at for another reason (EACCES, EIO, ...)
};

// One path's state (links followed), from its bytes. It may block on a dead
// mount: never call it on the UI thread.
FileState FileStateOf(const QByteArray& encodedPath);

// Looks at each path (links followed) off the UI thread and calls done later
// on context's thread with one state per path, in order. done runs only while
// context lives; a look that hangs (a dead mount) simply never answers.
void CheckFileStates(QStringList paths, QObject* context, std::function<void(std::vector<FileState>)> done);
