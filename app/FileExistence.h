// Whether listed files are still on disk, looked at on a thread of its own so
// that a dead network mount never freezes the window.
#pragma once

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

// Looks at each path (links followed) off the UI thread and calls done later
// on context's thread with one state per path, in order. done runs only while
// context lives; a look that hangs (a dead mount) simply never answers.
void CheckFileStates(QStringList paths, QObject* context, std::function<void(std::vector<FileState>)> done);
