// The command table and the actions, menus and toolbar built from it.
#include "KovaCommands.h"

#include "CKovaDlg.h"
#include "MakerLinks.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <algorithm>

namespace {

// Enabled-when test for commands that are available in every state; it ignores the snapshot, so
// the handler itself must refuse when the window is busy (JoinRows, for one, returns early while
// loading, closing or joining).
bool Always(const CommandState&)
{
    return true;
}
// The tree commands stay available during a load: a new selection starts a
// new load in place of the running one.
bool FolderSelected(const CommandState& s)
{
    return s.bTreeItemSelected;
}
// Expanding a whole branch waits until the load has ended.
bool FolderSelectedIdle(const CommandState& s)
{
    // With a folder selected and a load running, bLoading is true and Expand Folder stays disabled
    // until Update runs again after the load.
    return !s.bLoading && s.bTreeItemSelected;
}
// Go Back is enabled only while the tree's back history holds an entry.
bool BackHistory(const CommandState& s)
{
    return s.bCanGoBack;
}
bool ForwardHistory(const CommandState& s)
{
    return s.bCanGoForward;
}
// Used as the checked-when test of Show/Hide Folder Tree, so its check mark follows whether the
// tree pane is shown.
bool TreeShown(const CommandState& s)
{
    return s.bTreeShown;
}

// The string table texts are kept as they stand, double blanks included.
constexpr KovaCommand kCommands[] = {
    {ID_TREE_REFRESH, "Refresh", "F5", "Refresh file tree and file list", nullptr, &CKovaDlg::OnTreeRefresh,
     Always, nullptr},
    {ID_TREE_GOUP, "Go Up", "", "Go to parent folder", nullptr, &CKovaDlg::OnTreeGoUp, FolderSelected,
     nullptr},
    {ID_TREE_GOFORWARD, "Go Forward", "", "Go to next folder", nullptr, &CKovaDlg::OnTreeGoForward,
     ForwardHistory, nullptr},
    {ID_TREE_GOBACK, "Go Back", "", "Go to previous folder", nullptr, &CKovaDlg::OnTreeGoBack, BackHistory,
     nullptr},
    {ID_LIST_OPEN, "Open", "", "Open the selected file", nullptr, &CKovaDlg::OnListOpen, Always, nullptr},
    {ID_LIST_OPENFOLDER, "Open Containing Folder", "", "Open the folder containing the selected file",
     nullptr, &CKovaDlg::OnListOpenFolder, Always, nullptr},
    {ID_LIST_REMOVESELECTED, "Remove Selected", "Del", "Remove selected files from the current file list",
     nullptr, &CKovaDlg::OnListRemoveSelected, Always, nullptr},
    {ID_LIST_MOVEBOTTOM, "Move to Bottom", "Ctrl+Shift+Down",
     "Move the selected file to the  bottom of  the current file list", nullptr,
     &CKovaDlg::OnListMoveToBottom, Always, nullptr},
    {ID_LIST_MOVETOP, "Move to Top", "Ctrl+Shift+Up",
     "Move the selected file to the  top of  the current file list", nullptr, &CKovaDlg::OnListMoveToTop,
     Always, nullptr},
    {ID_LIST_MOVEUP, "Move Up", "Ctrl+Up", "Move the selected file up in the current file list", nullptr,
     &CKovaDlg::OnListMoveUp, Always, nullptr},
    {ID_LIST_MOVEDOWN, "Move Down", "Ctrl+Down", "Move the selected file down in the current file list",
     nullptr, &CKovaDlg::OnListMoveDown, Always, nullptr},
    {ID_LIST_REMOVEALL, "Remove All", "", "Remove all files ", nullptr, &CKovaDlg::OnListRemoveAll, Always,
     nullptr},
    {ID_TREE_OPEN, "Open", "", "Open the selected folder", nullptr, &CKovaDlg::OnTreeOpen, FolderSelected,
     nullptr},
    {ID_TREE_PROPERTIES, "Properties", "", "Show the properties dialog of the selected folder", nullptr,
     &CKovaDlg::OnTreeProperties, FolderSelected, nullptr},
    {ID_TREE_CREATEFOLDER, "Create Folder", "", "Create a new folder", nullptr, &CKovaDlg::OnTreeCreateFolder,
     FolderSelected, nullptr},
    {ID_TREE_RENAME, "Rename", "", "Rename the selected folder", nullptr, &CKovaDlg::OnTreeRename,
     FolderSelected, nullptr},
    {ID_TREE_DELETE, "Delete", "", "Permanently delete the selected folder", nullptr, &CKovaDlg::OnTreeDelete,
     FolderSelected, nullptr},
    {ID_LIST_DELETEFILES, "Delete Files", "Shift+Del",
     "Permanently delete the selected files and remove them from the current file list", nullptr,
     &CKovaDlg::OnListDeleteFiles, Always, nullptr},
    {ID_LIST_SELECTALL, "Select All", "Ctrl+A", "Select all files in the current file list", nullptr,
     &CKovaDlg::OnListSelectAll, Always, nullptr},
    {ID_LIST_REMOVEDUPLICATES, "Remove Duplicates", "", "Remove duplicate files from the current file list",
     nullptr, &CKovaDlg::OnListRemoveDuplicates, Always, nullptr},
    {ID_LIST_REMOVEDEAD, "Remove Dead", "", "Remove files which no longer exist  from the current file list",
     nullptr, &CKovaDlg::OnListRemoveDead, Always, nullptr},
    {ID_LIST_SELECTNONE, "Select None", "", "Select no file", nullptr, &CKovaDlg::OnListSelectNone, Always,
     nullptr},
    {ID_LIST_REVERSESELECT, "Reverse Select", "", "Reverse select files", nullptr,
     &CKovaDlg::OnListReverseSelect, Always, nullptr},
    {ID_LIST_SELECTNEXT, "Select Next", "", "Select next file", nullptr, &CKovaDlg::OnListSelectNext, Always,
     nullptr},
    {ID_LIST_RENAME, "Rename File", "F2", "Rename the selected file", nullptr, &CKovaDlg::OnListRename,
     Always, nullptr},
    {ID_LIST_PROPERTIES, "Properties", "", "Show the selected file properties", nullptr,
     &CKovaDlg::OnListProperties, Always, nullptr},
    {ID_FILE_ADDFILES, "Add File(s)", "F6", "Add audio files to the current file list",
     ":/icons/add-files.svg", &CKovaDlg::OnAddFiles, Always, nullptr},
    {ID_FILE_ADDFOLDER, "Add Folder excluding Subfolders", "F7",
     "Add folder excluding subfolders to current file list", ":/icons/add-folder.svg",
     &CKovaDlg::OnAddFolderExcluding, Always, nullptr},
    {ID_FILE_EXIT, "Exit", "", "Exit Tarnwick", nullptr, &CKovaDlg::OnExit, Always, nullptr},
    {ID_JOINSELECTED, "Join Selected", "Shift+F3", "Join the selected files", nullptr,
     &CKovaDlg::OnJoinSelected, Always, nullptr},
    {ID_JOIN, "Join", "F3", "Join the files in the list", ":/icons/org.example.Tarnwick.svg",
     &CKovaDlg::OnJoin, Always, nullptr},
    {ID_OPTIONS, "Options", "Ctrl+O", "Open the option dialog", ":/icons/options.svg", &CKovaDlg::OnOptions,
     Always, nullptr},
    {ID_HELP_CONTENT, "Help Content", "F1", "Launch the help of Tarnwick", ":/icons/help.svg",
     &CKovaDlg::OnHelpContent, Always, nullptr},
    {ID_HELP_DOWNLOAD, "Download", "", "Want to cut and join mp3 WITHOUT QUALITY LOSS? Download now!",
     ":/icons/download.svg", &CKovaDlg::OnDownload, Always, nullptr},
    {ID_HELP_EMAIL, "Email Support", "",
     "Mail to %1 to ask questions, give advices & comments or report bugs", nullptr,
     &CKovaDlg::OnEmailSupport, Always, nullptr},
    {ID_HELP_ONLINE, "Online Support", "", "Online technical support of Tarnwick", nullptr,
     &CKovaDlg::OnOnlineSupport, Always, nullptr},
    {ID_HELP_ABOUT, "About", "", "About Tarnwick", ":/icons/about.svg", &CKovaDlg::OnAbout, Always, nullptr},
    {ID_FILE_ADDSUBFOLDERS, "Add Folder including Subfolders", "F8",
     "Add folder including subfolders to current file list", ":/icons/add-folder-tree.svg",
     &CKovaDlg::OnAddFolderIncluding, Always, nullptr},
    {ID_VIEW_TREE, "Show/Hide Folder Tree", "F9", "Show/Hide the left folder tree", nullptr,
     &CKovaDlg::OnToggleTree, Always, TreeShown},
    {ID_TREE_EXPAND, "Expand Folder", "", "Expand the selected folder and show all of its subfolders",
     nullptr, &CKovaDlg::OnTreeExpand, FolderSelectedIdle, nullptr},
};

} // namespace

// The span views the static table itself, so it stays valid for the whole run of the program.
std::span<const KovaCommand> KovaCommandTable()
{
    return kCommands;
}

// A linear search in table order; the first row with that identifier wins, and an identifier not
// in the table gives null.
const KovaCommand* FindKovaCommand(int nID)
{
    const auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                                 [nID](const auto& c) { return c.nID == nID; });
    return it == std::end(kCommands) ? nullptr : &*it;
}

QString KovaCommandTip(int nID)
{
    const KovaCommand* command = FindKovaCommand(nID);
    if (!command)
        return {};
    QString tip = QString::fromUtf8(command->pszTip);
    // arg is applied only when the tip has a "%1", so Email Support gets the support address and
    // every other tip is returned as written.
    return tip.contains(QLatin1String("%1")) ? tip.arg(MakerLinks::SupportEmail()) : tip;
}

// The object and all its actions are children of window and go with it; m_pWindow is kept so that
// AddItems can tie each menu's opening to the window's UpdateCommands.
KovaCommands::KovaCommands(CKovaDlg* window) : QObject(window), m_pWindow(window)
{
    for (const KovaCommand& command : kCommands) {
        auto* action = new QAction(QString::fromUtf8(command.pszText), window);
        action->setToolTip(KovaCommandTip(command.nID));
        // pszKey is never null in the table (an empty string means no key), so its first character
        // tells whether a shortcut is set.
        if (*command.pszKey)
            action->setShortcut(QKeySequence(QString::fromLatin1(command.pszKey)));
        // WindowShortcut lets a key fire while any widget of the window has focus, the tree and
        // the list included.
        action->setShortcutContext(Qt::WindowShortcut);
        if (command.pszIcon)
            action->setIcon(QIcon(QString::fromLatin1(command.pszIcon)));
        // Menus show no images, as the menus of the original do.
        action->setIconVisibleInMenu(false);
        // Only rows with a checked-when test are checkable; Update sets a check state for those
        // rows and no others.
        action->setCheckable(command.pfnChecked != nullptr);
        // The handler is copied out so the lambda holds the member pointer by value; with window
        // as the connection's context, the connection ends when the window is destroyed.
        const auto handler = command.pfnHandler;
        connect(action, &QAction::triggered, window, [window, handler] { (window->*handler)(); });
        // Adding the action to the window keeps its shortcut live even when it is in no visible
        // menu; Join Selected's Shift+F3, for example, sits only in the list's context menu.
        window->addAction(action);
        // Action() reads this map; an identifier with no row gives null.
        m_mapActions.insert(command.nID, action);
    }
}

// An id of 0 adds a separator; no command uses 0.
void KovaCommands::AddItems(QMenu* menu, std::initializer_list<int> ids) const
{
    for (int id : ids) {
        if (id == 0)
            menu->addSeparator();
        else
            menu->addAction(Action(id));
    }
    // A menu that opens shows the state of that moment.
    connect(menu, &QMenu::aboutToShow, m_pWindow, &CKovaDlg::UpdateCommands, Qt::UniqueConnection);
}

// The order of calls sets the layout: the Help menu gets Help Content, a separator, Download, then
// the Support submenu, then a separator and About.
void KovaCommands::BuildMenuBar(QMenuBar* bar) const
{
    // Only menus whose commands exist yet; the others join with their commands.
    AddItems(bar->addMenu(QStringLiteral("&File")),
             {ID_FILE_ADDFILES, ID_FILE_ADDFOLDER, ID_FILE_ADDSUBFOLDERS, 0, ID_FILE_EXIT});
    // The Edit menu and the list's context menu share AddListItems and the same actions, so their
    // items and states match.
    AddListItems(bar->addMenu(QStringLiteral("&Edit")));
    AddItems(bar->addMenu(QStringLiteral("&View")), {ID_VIEW_TREE});
    AddItems(bar->addMenu(QStringLiteral("&Operation")), {ID_JOIN, 0, ID_OPTIONS});
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    AddItems(help, {ID_HELP_CONTENT, 0, ID_HELP_DOWNLOAD});
    AddItems(help->addMenu(QStringLiteral("&Support")), {ID_HELP_EMAIL, ID_HELP_ONLINE});
    AddItems(help, {0, ID_HELP_ABOUT});
}

// Each of these commands has an image in the table and is enabled in every state; as shared
// actions, their states change only through Update.
void KovaCommands::BuildToolBar(QToolBar* bar) const
{
    for (int id : {ID_FILE_ADDFILES, ID_FILE_ADDFOLDER, ID_FILE_ADDSUBFOLDERS, ID_JOIN, ID_OPTIONS,
                   ID_HELP_DOWNLOAD, ID_HELP_CONTENT, ID_HELP_ABOUT})
        bar->addAction(Action(id));
}

void KovaCommands::BuildTreeMenu(QMenu* menu) const
{
    // Show/Hide Folder Tree comes first with its check mark, followed by the navigation and then
    // the folder commands, in separated groups.
    AddItems(menu, {ID_VIEW_TREE, 0, ID_TREE_REFRESH, ID_TREE_GOUP, ID_TREE_GOBACK, ID_TREE_GOFORWARD,
                    ID_TREE_EXPAND, 0, ID_TREE_OPEN, ID_TREE_CREATEFOLDER, ID_TREE_RENAME, ID_TREE_DELETE,
                    ID_TREE_PROPERTIES});
}

void KovaCommands::AddListItems(QMenu* menu) const
{
    AddItems(menu, {ID_LIST_OPEN,
                    ID_LIST_OPENFOLDER,
                    ID_LIST_RENAME,
                    0,
                    ID_LIST_SELECTALL,
                    ID_LIST_SELECTNONE,
                    ID_LIST_REVERSESELECT,
                    ID_LIST_SELECTNEXT,
                    0,
                    ID_LIST_MOVEUP,
                    ID_LIST_MOVEDOWN,
                    ID_LIST_MOVETOP,
                    ID_LIST_MOVEBOTTOM,
                    0,
                    ID_LIST_REMOVESELECTED,
                    ID_LIST_REMOVEDEAD,
                    ID_LIST_REMOVEDUPLICATES,
                    ID_LIST_REMOVEALL,
                    ID_LIST_DELETEFILES,
                    0,
                    ID_LIST_PROPERTIES});
}

// The list menu is Join Selected and a separator, followed by the shared list commands.
void KovaCommands::BuildListMenu(QMenu* menu) const
{
    AddItems(menu, {ID_JOINSELECTED, 0});
    AddListItems(menu);
    // Open has already been added to the menu by AddListItems, so making it the default action
    // marks an existing item.
    menu->setDefaultAction(Action(ID_LIST_OPEN));
}

// Called with a fresh snapshot whenever a menu opens or the state changes; it touches every
// action, so the menu bar, toolbar and context menus all show the same states.
void KovaCommands::Update(const CommandState& state) const
{
    for (const KovaCommand& command : kCommands) {
        QAction* action = Action(command.nID);
        // pfnEnabled is called without a null check, so every row of the table must supply an
        // enabled-when test.
        action->setEnabled(command.pfnEnabled(state));
        if (command.pfnChecked)
            action->setChecked(command.pfnChecked(state));
    }
}
