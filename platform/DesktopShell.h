// The desktop shell: opens files, folders and addresses with the desktop's
// default application, and shows items and their properties in the file
// manager; every request runs asynchronously, with a "next answer" seam for
// tests.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QUrl;

class DesktopShell
{
public:
    // How a request ended.
    enum class Result
    {
        Opened,        // an application took the file, folder or address
        Shown,         // the file manager took the request
        NoApplication, // no application is associated with it
        Failed,        // anything else: the opener is missing, crashed or failed
    };

    enum class Action
    {
        Open,
        ShowItems,
        ShowProperties,
    };

    // A request as recorded for tests: the action and its targets as given
    // (addresses fully encoded).
    struct Request
    {
        Action action = Action::Open;
        QStringList targets;
    };

    using Callback = std::function<void(Result)>;

    // Every request returns at once; done runs later on the calling thread,
    // exactly once, and only while context lives (a null context or an empty
    // done: nobody is told). Call from the UI thread, which must run its
    // event loop.

    // Opens a local file or folder with its default application ("xdg-open";
    // its exit status 3 or 4 means that no application is associated).
    static void OpenPath(const QString& path, QObject* context = nullptr, Callback done = {});
    // Opens an address (web, mailto:, file:) the same way.
    static void OpenUrl(const QUrl& url, QObject* context = nullptr, Callback done = {});
    // Shows the items selected in their folder in the file manager
    // (org.freedesktop.FileManager1 on the session bus). Without such a file
    // manager, or when it refuses, the folder holding the first item opens;
    // done then reports how that went.
    static void ShowItems(const QStringList& paths, QObject* context = nullptr, Callback done = {});
    // Shows the file manager's properties of the item, with the same
    // fall-back: the folder holding the item opens.
    static void ShowProperties(const QString& path, QObject* context = nullptr, Callback done = {});

    // How long a still-running opener may take before the request counts as
    // opened: on desktops without an opener service "xdg-open" runs the
    // application itself and ends only when it does.
    static constexpr int kSettleMs = 5000;
    // How long the file manager may take to answer before the fall-back.
    static constexpr int kFileManagerTimeoutMs = 15000;

    // Requests still under way (their opener or the file manager not yet
    // done).
    static int RunningRequests();

    // Test seam: each call queues one answer; the next request then runs
    // nothing and its done gets the queued answer, delivered later as a real
    // answer is. Every request is recorded, answered from the queue or not.
    static void SetNextAnswer(Result answer);
    static void ClearNextAnswers();
    static int PendingAnswers();
    static Request LastRequest();
    static int RequestCount();
};
