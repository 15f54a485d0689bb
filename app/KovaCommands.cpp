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
    return !s.bLoading && s.bTreeItemSelected;
}
bool BackHistory(const CommandState& s)
{
    return s.bCanGoBack;
}
bool ForwardHistory(const CommandState& s)
{
    return s.bCanGoForward;
}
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
    {ID_FILE_ADDFILES, "Add File(s)", "F6", "Add audio files to the current file list",
     ":/icons/add-files.svg", &CKovaDlg::OnAddFiles, Always, nullptr},
    {ID_FILE_ADDFOLDER, "Add Folder excluding Subfolders", "F7",
     "Add folder excluding subfolders to current file list", ":/icons/add-folder.svg",
     &CKovaDlg::OnAddFolderExcluding, Always, nullptr},
    {ID_FILE_EXIT, "Exit", "", "Exit Tarnwick", nullptr, &CKovaDlg::OnExit, Always, nullptr},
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

std::span<const KovaCommand> KovaCommandTable()
{
    return kCommands;
}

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
    return tip.contains(QLatin1String("%1")) ? tip.arg(MakerLinks::SupportEmail()) : tip;
}

KovaCommands::KovaCommands(CKovaDlg* window) : QObject(window), m_pWindow(window)
{
    for (const KovaCommand& command : kCommands) {
        auto* action = new QAction(QString::fromUtf8(command.pszText), window);
        action->setToolTip(KovaCommandTip(command.nID));
        if (*command.pszKey)
            action->setShortcut(QKeySequence(QString::fromLatin1(command.pszKey)));
        action->setShortcutContext(Qt::WindowShortcut);
        if (command.pszIcon)
            action->setIcon(QIcon(QString::fromLatin1(command.pszIcon)));
        // Menus show no images, as the menus of the original do.
        action->setIconVisibleInMenu(false);
        action->setCheckable(command.pfnChecked != nullptr);
        const auto handler = command.pfnHandler;
        connect(action, &QAction::triggered, window, [window, handler] { (window->*handler)(); });
        window->addAction(action);
        m_mapActions.insert(command.nID, action);
    }
}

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

void KovaCommands::BuildMenuBar(QMenuBar* bar) const
{
    // Only menus whose commands exist yet; the others join with their commands.
    AddItems(bar->addMenu(QStringLiteral("&File")),
             {ID_FILE_ADDFILES, ID_FILE_ADDFOLDER, ID_FILE_ADDSUBFOLDERS, 0, ID_FILE_EXIT});
    AddItems(bar->addMenu(QStringLiteral("&View")), {ID_VIEW_TREE});
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    AddItems(help, {ID_HELP_CONTENT, 0, ID_HELP_DOWNLOAD});
    AddItems(help->addMenu(QStringLiteral("&Support")), {ID_HELP_EMAIL, ID_HELP_ONLINE});
    AddItems(help, {0, ID_HELP_ABOUT});
}

void KovaCommands::BuildToolBar(QToolBar* bar) const
{
    // The toolbar's order; Join and Options come before Download with their
    // commands.
    for (int id : {ID_FILE_ADDFILES, ID_FILE_ADDFOLDER, ID_FILE_ADDSUBFOLDERS, ID_HELP_DOWNLOAD,
                   ID_HELP_CONTENT, ID_HELP_ABOUT})
        bar->addAction(Action(id));
}

void KovaCommands::BuildTreeMenu(QMenu* menu) const
{
    AddItems(menu, {ID_VIEW_TREE, 0, ID_TREE_REFRESH, ID_TREE_GOUP, ID_TREE_GOBACK, ID_TREE_GOFORWARD,
                    ID_TREE_EXPAND, 0, ID_TREE_OPEN, ID_TREE_CREATEFOLDER, ID_TREE_RENAME, ID_TREE_DELETE,
                    ID_TREE_PROPERTIES});
}

void KovaCommands::Update(const CommandState& state) const
{
    for (const KovaCommand& command : kCommands) {
        QAction* action = Action(command.nID);
        action->setEnabled(command.pfnEnabled(state));
        if (command.pfnChecked)
            action->setChecked(command.pfnChecked(state));
    }
}
