// The main window: menu bar, toolbar, the folder tree and the file list in a
// splitter, the status bar; its saved layout, its keys and its close
// handling. The command bodies live in files by group (TreeCommands.cpp,
// HelpCommands.cpp), the command vocabulary in KovaCommands.
#pragma once

#include "CResizeDlg.h"
#include "CommandState.h"
#include "StatusSummary.h"

#include <QString>
#include <functional>

class CFileTreeCtrl;
class CReportCtrl;
class CSSplitter;
class KovaCommands;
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
    KovaCommands* Commands() const { return m_pCommands; }
    bool IsClosing() const { return m_bClosing; }
    // The folder the tree selected last (what the list will show).
    QString CurrentFolder() const { return m_strCurrentFolder; }

    // The snapshot the commands' states are computed from, and applying it.
    CommandState CurrentState() const;
    void UpdateCommands();

    // The status bar panes of the list and of the selection.
    void RefreshListSummary();
    void RefreshSelectionSummary();
    ListTotals& Totals() { return m_totals; }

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

    MainStatusBar* m_pStatusBar = nullptr;
    QMenuBar* m_pMenuBar = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QMenu* m_pTreeMenu = nullptr;
    CSSplitter* m_pSplitter = nullptr;
    CFileTreeCtrl* m_pTree = nullptr;
    CReportCtrl* m_pList = nullptr;
    KovaCommands* m_pCommands = nullptr;

    bool m_bClosing = false;
    bool m_bLoading = false;
    ListTotals m_totals;
    QString m_strCurrentFolder;
};
