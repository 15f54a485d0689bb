// The main window's command vocabulary: one row per command (identifier,
// text, key, tooltip, image, handler, enabled-when, checked-when), and the
// actions built from it that the menu bar, the toolbar and the context menus
// share, so a check mark or an enabled state is the same everywhere.
#pragma once

#include "CommandState.h"

#include <QHash>
#include <QObject>
#include <span>

class CKovaDlg;
class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

// Command identifiers.
enum KovaCommandId : int
{
    ID_TREE_REFRESH = 32772,
    ID_TREE_GOUP = 32774,
    ID_TREE_GOFORWARD = 32777,
    ID_TREE_GOBACK = 32778,
    ID_TREE_OPEN = 32807,
    ID_TREE_PROPERTIES = 32809,
    ID_LIST_OPEN = 32780,
    ID_LIST_OPENFOLDER = 32782,
    ID_LIST_REMOVESELECTED = 32788,
    ID_LIST_MOVEBOTTOM = 32789,
    ID_LIST_MOVETOP = 32790,
    ID_LIST_MOVEUP = 32791,
    ID_LIST_MOVEDOWN = 32792,
    ID_LIST_REMOVEALL = 32795,
    ID_TREE_CREATEFOLDER = 32811,
    ID_TREE_RENAME = 32814,
    ID_TREE_DELETE = 32815,
    ID_LIST_DELETEFILES = 32817,
    ID_LIST_SELECTALL = 32823,
    ID_LIST_REMOVEDUPLICATES = 32829,
    ID_LIST_REMOVEDEAD = 32831,
    ID_LIST_SELECTNONE = 32833,
    ID_LIST_REVERSESELECT = 32835,
    ID_LIST_SELECTNEXT = 32837,
    ID_LIST_RENAME = 32853,
    ID_LIST_PROPERTIES = 32855,
    ID_FILE_ADDFILES = 32861,
    ID_FILE_ADDFOLDER = 32862,
    ID_FILE_EXIT = 32869,
    ID_JOINSELECTED = 32873,
    ID_JOIN = 32874,
    ID_OPTIONS = 32875,
    ID_HELP_CONTENT = 32884,
    ID_HELP_DOWNLOAD = 32886,
    ID_HELP_EMAIL = 32887,
    ID_HELP_ONLINE = 32888,
    ID_HELP_ABOUT = 32889,
    ID_FILE_ADDSUBFOLDERS = 32890,
    ID_VIEW_TREE = 32891,
    ID_TREE_EXPAND = 32900,
};

struct KovaCommand
{
    int nID;
    const char* pszText; // menu text
    const char* pszKey;  // shortcut in QKeySequence's portable text, empty for none
    const char* pszTip;  // the command's description, shown as the toolbar tooltip; "%1": the support address
    const char* pszIcon; // toolbar image, null for none
    void (CKovaDlg::*pfnHandler)();
    bool (*pfnEnabled)(const CommandState&);
    bool (*pfnChecked)(const CommandState&); // null: not checkable
};

// Every command, in identifier order.
std::span<const KovaCommand> KovaCommandTable();
const KovaCommand* FindKovaCommand(int nID);
// The tooltip text of a command (its description with the support address
// filled in); empty for an unknown identifier.
QString KovaCommandTip(int nID);

// The actions of one window, built from the table.
class KovaCommands : public QObject
{
    Q_OBJECT

public:
    // Makes one action per row, owned by window; their keys work anywhere in
    // the window (the tree and the list included).
    explicit KovaCommands(CKovaDlg* window);

    QAction* Action(int nID) const { return m_mapActions.value(nID); }

    // The menus and the toolbar; separators are 0 in the id lists.
    void BuildMenuBar(QMenuBar* bar) const;
    void BuildToolBar(QToolBar* bar) const;
    void BuildTreeMenu(QMenu* menu) const;
    // The list's context menu; Open is its default item (bold).
    void BuildListMenu(QMenu* menu) const;

    // Applies the state to every action's enabled and checked flags.
    void Update(const CommandState& state) const;

private:
    void AddItems(QMenu* menu, std::initializer_list<int> ids) const;
    // The list commands shared by the Edit menu and the list's context menu.
    void AddListItems(QMenu* menu) const;

    CKovaDlg* m_pWindow;
    QHash<int, QAction*> m_mapActions;
};
