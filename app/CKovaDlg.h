// The main window: menu bar, toolbar, the folder tree and the file list in a
// splitter, the status bar; its saved layout, its keys and its close
// handling. The command bodies live in files by group (TreeCommands.cpp,
// HelpCommands.cpp), the command vocabulary in KovaCommands.
#pragma once

#include "CResizeDlg.h"
#include "CommandState.h"
#include "StatusSummary.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class CFileTreeCtrl;
class CMyDropTarget;
class CProcessing;
class CReportCtrl;
class CSSplitter;
class KovaCommands;
class LoaderRun;
class WorkerThread;
struct CAudioFileInfo;
struct LoaderRequest;
class MainStatusBar;
class QMenu;
class QMenuBar;
class QToolBar;

class CKovaDlg : public CResizeDlg
{
    Q_OBJECT

public:
    // The identifier of the window's placement in the "Position" section.
    static QString PlacementKey() { return QStringLiteral("{3F9D2A61-C0E8-4B57-A1D3-96E47C25B08F}"); }
    // The profile section and values of the file list's layout.
    static QString FileListSection() { return QStringLiteral("FileList"); }

    // Builds the window and restores the saved layout. The settings must have
    // been started (the status bar shows the output summary). The start folder
    // is selected once the event loop runs, after the window is shown.
    explicit CKovaDlg(QWidget* parent = nullptr);
    // The destruction path outside a normal close (tests): children go after
    // the window's own state.
    ~CKovaDlg() override;

    // Test seam: how the close handling ends the process (default _exit).
    using ExitFunction = std::function<void(int status)>;
    static void SetExitFunction(ExitFunction exit);

    CFileTreeCtrl* Tree() const { return m_pTree; }
    CReportCtrl* List() const { return m_pList; }
    CSSplitter* Splitter() const { return m_pSplitter; }
    MainStatusBar* StatusBar() const { return m_pStatusBar; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    QMenuBar* MenuBar() const { return m_pMenuBar; }
    QMenu* TreeMenu() const { return m_pTreeMenu; }
    QMenu* ListMenu() const { return m_pListMenu; }
    KovaCommands* Commands() const { return m_pCommands; }
    CProcessing* Processing() const { return m_pProcessing; }
    CMyDropTarget* DropTarget() const { return m_pDropTarget; }
    bool IsClosing() const { return m_bClosing; }
    // A loading run is active (from BeginLoading to EndLoading).
    bool IsLoading() const { return m_bLoading; }
    // A join runs (from the Join command's checks to its progress window's end).
    bool IsJoining() const { return m_bJoining; }
    // The folder the tree selected last (what the list will show).
    QString CurrentFolder() const { return m_strCurrentFolder; }

    // The snapshot the commands' states are computed from, and applying it.
    CommandState CurrentState() const;
    void UpdateCommands();

    // The status bar panes of the list and of the selection.
    void RefreshListSummary();
    void RefreshSelectionSummary();
    ListTotals& Totals() { return m_totals; }

    // List commands that select, move and remove rows (ListRowCommands.cpp).
    void OnListSelectAll();
    void OnListSelectNone();
    void OnListReverseSelect();
    void OnListSelectNext();
    void OnListMoveUp();
    void OnListMoveDown();
    void OnListMoveToTop();
    void OnListMoveToBottom();
    void OnListRemoveSelected();
    void OnListRemoveDead();
    void OnListRemoveDuplicates();
    void OnListRemoveAll();

    // List commands on the files behind the rows (ListFileCommands.cpp).
    void OnListOpen();
    void OnListOpenFolder();
    void OnListRename();
    void OnListDeleteFiles();
    void OnListProperties();

    // Takes rows out of the list with their records (the list frees them),
    // subtracts them from the totals and refreshes the status bar once →
    // how many went. Rows may come in any order; bad indexes are ignored.
    int DropRows(std::vector<int> rows);
    // The rows that hold records[i] at paths[i] now (rows move while a
    // message box, a menu, a drag or a check runs its own event loop; a
    // record at another path is a new row in a gone row's memory). Null
    // records are skipped.
    std::vector<int> RowsOfFiles(const std::vector<const CAudioFileInfo*>& records,
                                 const QStringList& paths) const;
    // A row's path: its Path text followed by its Name text.
    QString RowPath(int row) const;
    // Remove Dead: drops the rows whose file is gone (checked on a worker
    // thread while the window serves its events) → false when the check was
    // cancelled, another check runs, or the window began closing meanwhile.
    bool RemoveDeadRows();

    // Commands (AddCommands.cpp).
    void OnAddFiles();
    void OnAddFolderExcluding();
    void OnAddFolderIncluding();

    // Loading (CKovaDlgLoading.cpp). Loads the tree folder path as a tree
    // selection with modifiers held does: Shift appends to the list instead
    // of replacing it, Ctrl includes the subfolders.
    void LoadTreeFolder(const QString& path, Qt::KeyboardModifiers modifiers);
    // A drop's paths: loaded unless a run is active or the list is busy;
    // files already listed are left out.
    void OnFilesDropped(const QStringList& paths);
    // The user's Cancel in the processing dialog.
    void OnCancelLoading();
    // Files and folders given to the program (its command line, or a later
    // copy's): added like a drop, all at once when the window is idle, else
    // kept in order until the load or the join under way has ended. Paths
    // that are not absolute or do not exist are ignored. Paths given before
    // the start folder is selected take the place of its load (the tree
    // still selects it).
    void AddGivenPaths(const QStringList& paths);

    // Commands (TreeCommands.cpp).
    void OnTreeRefresh();
    void OnTreeGoUp();
    void OnTreeGoBack();
    void OnTreeGoForward();
    void OnTreeExpand();
    void OnTreeOpen();
    void OnTreeCreateFolder();
    void OnTreeRename();
    void OnTreeDelete();
    void OnTreeProperties();
    void OnToggleTree();
    // Commands (HelpCommands.cpp).
    void OnExit();
    void OnHelpContent();
    void OnDownload();
    void OnEmailSupport();
    void OnOnlineSupport();
    void OnAbout();
    // Join and Join Selected: the list's rows joined into one file behind
    // the modal progress window (JoinCommands.cpp).
    void OnJoin();
    void OnJoinSelected();
    void JoinRows(bool bSelectedOnly);
    // The options dialog, and pane 2 of the status bar with its tooltip
    // showing the output settings (OptionCommands.cpp).
    void OnOptions();
    void ShowOutputSummary();
    // Where Help Content finds the help page: beside the executable, or in
    // ../share/tarnwick once installed.
    static QString HelpFilePath();

protected:
    void OnClose() override;
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building (CKovaDlg.cpp).
    void BuildBars();
    void BuildTree();
    void BuildList();
    void BuildSplitter();
    void SelectStartFolder();
    // Shows the output summary and lets the settings refresh it (OptionCommands.cpp).
    void ConnectOutputSummary();
    void OnTreeSelChanged();
    void OnTreeRightClicked(const QPoint& globalPos);

    // The saved layout (CKovaDlgProfile.cpp).
    void RestoreListLayout();
    void RestoreTreeShown();
    bool SaveLayout();

    // Messages and keys (CKovaDlgMessages.cpp).
    void OnListSorted(int column, bool ascending);
    bool FilterViewKey(QObject* watched, QEvent* event);
    bool FilterTreeClick(QEvent* event);

    // Closing (CKovaDlgClose.cpp).
    bool SaveEverything();

    // The list's file commands (ListFileCommands.cpp): the context menu, the
    // double click and dragging rows out; a finished rename edit; the rows
    // that hold these records at these paths now (rows gone are left out);
    // dropping the rows whose files are gone, once looked at off the UI thread.
    void BuildListFileCommands();
    void OnListContextMenu(const QPoint& pos);
    void OnListCellEdited(int row, int column);
    // The first selected row when its file may be touched on disk, else -1.
    int FirstDiskRow() const;
    void DropGoneFiles(const std::vector<const CAudioFileInfo*>& records, const QStringList& paths);

    // The add-folder commands' shared body (AddCommands.cpp).
    void AddFolder(bool includeSubfolders);

    // Loading (CKovaDlgLoading.cpp).
    void BuildLoading();
    // Leaves the active run (if any) and starts request on a new thread at
    // once; the left run adds nothing more. BeginLoading has run.
    void StartLoader(LoaderRequest request);
    // The opening steps of a run on the UI thread: the busy state, the
    // processing dialog (armed, or shown at once for a drop), the title.
    void BeginLoading(bool showProcessingNow);
    void EndLoading();
    // The closing steps, on the UI thread when the active run has ended.
    void FinishLoading(const LoaderRun& run);
    void OnLoaderEnded(const std::shared_ptr<LoaderRun>& run);
    // Leaves the active run; with wait, also waits for every loader thread
    // (their calls to this window give up once their run is left).
    void AbandonLoader(bool wait);
    void ShowLoaderTitle();
    // Starts one drop load of every given path kept so far, once the start
    // folder is selected and nothing loads, joins or closes.
    void AddQueuedPaths();
    // Removes every row and zeroes the totals (the tree loader's replace).
    void ClearList();
    // The row image of a file's type, added to the list's images when new.
    int RowImageOf(const QString& path);
    void CountAppendedRow(const CAudioFileInfo& record, bool durationKnown);

    MainStatusBar* m_pStatusBar = nullptr;
    QMenuBar* m_pMenuBar = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QMenu* m_pTreeMenu = nullptr;
    QMenu* m_pListMenu = nullptr;
    CSSplitter* m_pSplitter = nullptr;
    CFileTreeCtrl* m_pTree = nullptr;
    CReportCtrl* m_pList = nullptr;
    KovaCommands* m_pCommands = nullptr;
    CProcessing* m_pProcessing = nullptr;
    CMyDropTarget* m_pDropTarget = nullptr;

    // The active loading run and its thread; threads of runs left behind
    // until they have ended (they end promptly once their run is left).
    std::shared_ptr<LoaderRun> m_pRun;
    std::unique_ptr<WorkerThread> m_pLoaderThread;
    std::vector<std::unique_ptr<WorkerThread>> m_leftThreads;
    // Shows the run's latest title every 100 ms.
    QTimer m_titleTimer;
    // Refreshes the status bar shortly after a run has ended.
    QTimer m_summaryTimer;
    // The list's row images by icon name.
    QList<QIcon> m_rowImages;
    QStringList m_rowImageNames;

    bool m_bClosing = false;
    // The window's busy state for commands and drops: a run is active. The
    // run's own stop flags are its keep-going and abandoned flags.
    bool m_bLoading = false;
    // The Join command runs: a second one, drops and loads wait for its end.
    bool m_bJoining = false;
    // Raised by list commands that change many rows' selection or remove
    // rows (ListEditBracket): the selection summary waits for their end.
    int m_nListEdits = 0;
    friend class ListEditBracket;
    ListTotals m_totals;
    QString m_strCurrentFolder;
    // Given paths waiting for the window to be idle, in the order given.
    QStringList m_arrGivenPaths;
    // The start folder has been selected (given paths may load from now).
    bool m_bStarted = false;
    // A tree selection that only selects (no load): the start folder's,
    // when paths were given before the start.
    bool m_bQuietSelection = false;
};
