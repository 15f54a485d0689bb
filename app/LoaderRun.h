// One run of the file loader: what it loads, its two stop flags, its own
// libmpg123 handle and the latest title it asked for. The body runs on a
// loader thread; the window starts, cancels and abandons runs on the UI
// thread.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class CReportCtrl;
class FoundFileBatch;
struct AddFoundFileHooks;
struct CAudioFileInfo;
struct FoundFile;

enum class LoaderKind
{
    TreeFolder, // a folder selected in the tree
    AddFiles,   // files chosen in the add-files dialog
    AddFolder,  // a folder chosen in the add-folder dialog
    Dropped,    // files and folders dropped on the list
};

struct LoaderRequest
{
    LoaderKind kind = LoaderKind::TreeFolder;
    // The folder (tree, add folder) or the chosen or dropped paths, in order.
    QStringList paths;
    // Folder loads only; dropped folders are always scanned with subfolders.
    bool includeSubfolders = false;
    // Tree loads: the list is emptied first (once the folder is found).
    bool replaceList = false;
};

// What the run needs of the window; the functions run on the UI thread.
struct LoaderHost
{
    CReportCtrl* list = nullptr;
    // The receiver of the run's UI-thread requests (icon, message boxes) and
    // the parent of its message boxes; it outlives the loader thread.
    QWidget* window = nullptr;
    // The row image of a file type, looked up once per batch.
    std::function<int(const QString& path)> iconIndexOf;
    // Empties the list and its totals.
    std::function<void()> clearList;
    // A row is in place: count it in the window's totals.
    std::function<void(int row, const CAudioFileInfo& record, bool durationKnown)> onAppended;
};

class LoaderRun
{
public:
    LoaderRun(LoaderRequest request, LoaderHost host);

    const LoaderRequest& Request() const { return m_request; }

    // The whole run, on the loader thread. onEnded is called last, on that
    // thread, also after an error, unless the run was abandoned.
    void Run(const std::function<void()>& onEnded);

    // The user's Cancel (UI thread): the folder scans stop at their next
    // entry; the run ends normally and keeps its rows. A drop's remaining
    // dropped files are still added.
    void Cancel() { m_keepGoing.store(false, std::memory_order_release); }
    bool IsCancelled() const { return !m_keepGoing.load(std::memory_order_acquire); }

    // The window leaves the run (a new run, closing, destruction): from now
    // on every list call, message box, icon and title request of the run
    // returns at once without effect, and it adds no row.
    void Abandon();
    bool IsAbandoned() const { return m_abandoned.load(std::memory_order_acquire); }

    // The tree folder was no folder when the run looked (it loaded nothing
    // and left the list as it was). Read once the run has ended.
    bool FolderMissing() const { return m_folderMissing.load(std::memory_order_acquire); }

    // The latest title ("Scanning  " or "Reading  " plus a path) when it
    // changed since the last call (any thread; the window asks on a timer, so
    // a title per file never floods the UI thread).
    std::optional<QString> TakeTitle();

private:
    void Load();
    void ScanFolder(const QString& folder, bool includeSubfolders);
    void AddFile(const FoundFile& file, int& iconCache);
    // How the run's files are read and their rows counted.
    AddFoundFileHooks Hooks();
    void SetTitle(const QString& title);
    // Runs request on the UI thread and waits, unless the run is or becomes
    // abandoned first → whether it ran.
    bool OnUi(const std::function<void()>& request) const;
    void ShowError(const QString& text) const;

    const LoaderRequest m_request;
    const LoaderHost m_host;
    std::atomic<bool> m_keepGoing{true};
    std::atomic<bool> m_abandoned{false};
    std::atomic<bool> m_folderMissing{false};
    // The rows on their way to the list; set while Run runs (loader thread).
    FoundFileBatch* m_pBatch = nullptr;

    std::mutex m_titleMutex;
    QString m_strTitle;
    bool m_bTitleChanged = false;
};
