// Looks at files off the UI thread: a stat on a dead network or automount
// volume can block for minutes, and the window must not freeze meanwhile.
//
// Each check gets a detached thread of its own rather than a pool thread: a
// hung stat then holds only that thread and never queues later checks behind
// it. The thread owns its copies of the paths and the promise; the watcher
// that hands the answer to the UI thread is a child of the context, so when
// the context goes first the answer is simply dropped. Nothing the thread
// touches is ever freed under it, and nobody ever waits for it.
#include "FileExistence.h"

#include <QFile>
#include <QFutureWatcher>
#include <QPromise>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <thread>

FileState FileStateOf(const QByteArray& encodedPath)
{
    struct stat info
    {
    };
    if (::stat(encodedPath.constData(), &info) == 0)
        return FileState::Present;
    // Only a path that provably names nothing is gone; a file that cannot be
    // reached (no permission, I/O error) is unknown.
    return errno == ENOENT || errno == ENOTDIR ? FileState::Gone : FileState::Unknown;
}

void CheckFileStates(QStringList paths, QObject* context, std::function<void(std::vector<FileState>)> done)
{
    using States = std::vector<FileState>;
    auto promise = std::make_shared<QPromise<States>>();
    auto* watcher = new QFutureWatcher<States>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)] {
        const States states = watcher->future().resultCount() > 0 ? watcher->result() : States{};
        watcher->deleteLater();
        if (done)
            done(states);
    });
    watcher->setFuture(promise->future());
    promise->start();
    const qsizetype count = paths.size();
    try {
        std::thread([promise, paths = std::move(paths)] {
            States states;
            states.reserve(static_cast<size_t>(paths.size()));
            for (const QString& path : paths)
                states.push_back(FileStateOf(QFile::encodeName(path)));
            promise->addResult(std::move(states));
            promise->finish();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: nothing could be looked at.
        promise->addResult(States(static_cast<size_t>(count), FileState::Unknown));
        promise->finish();
    }
}
