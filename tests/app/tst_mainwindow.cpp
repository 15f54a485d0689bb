// Tests of the main window in process: the first start, the layout kept
// across a close and a reopen, bad stored layouts, the command states and
// check marks, the toolbar, the tree commands, the keys, the status panes,
// the header arrows and closing twice.
#include "AppProfile.h"
#include "AudioFileInfo.h"
#include "CFileTreeCtrl.h"
#include "CKovaApp.h"
#include "CKovaDlg.h"
#include "CReportCtrl.h"
#include "CSSplitter.h"
#include "DesktopShell.h"
#include "KovaCommands.h"
#include "ListColumns.h"
#include "MainStatusBar.h"
#include "MessageBox.h"
#include "ReportLayoutBlocks.h"
#include "Settings.h"
#include "TestGuiMain.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <memory>

namespace {

QString Home()
{
    return QDir::homePath();
}

// Every stored value of the profile and Config.ini gone: a first start.
void ForgetEverything()
{
    QSettings().clear();
    QSettings().sync();
    QFile::remove(ConfigFilePath());
    g_Settings = CSettings{};
    StartSettings();
}

// A menu text without its mnemonic marker ("&File" reads "File").
QString Plain(const QAction* action)
{
    // The text is copied first because remove changes the string in place and the action's own
    // text must stay untouched.
    return QString(action->text()).remove(QLatin1Char('&'));
}

// Separators appear as "-" so that a whole menu, separators included, can be compared in order
// with one QStringList.
QStringList MenuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : Plain(action));
    return texts;
}

// Only the menu's direct actions are searched, by their text without the mnemonic marker; the
// first match wins and nullptr comes back when nothing matches.
QAction* FindIn(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (Plain(action) == text)
            return action;
    return nullptr;
}

// The menu bar is searched by plain title; nullptr comes back when no title matches or when the
// matching action carries no menu.
QMenu* TopMenu(const CKovaDlg& window, const QString& title)
{
    for (QAction* action : window.MenuBar()->actions())
        if (Plain(action) == title)
            return action->menu();
    return nullptr;
}

// A row in the list with a record of size and duration, as the loader adds it.
void AddRow(CReportCtrl* list, const QString& name, double sizeMB, double seconds)
{
    // Each of the COL_COUNT cells exists but only the name cell is filled; the record holds the
    // size and duration that the status panes add up.
    ReportFilledRow row;
    row.cells = QStringList(COL_COUNT);
    row.cells[COL_NAME] = name;
    row.record = std::make_unique<CAudioFileInfo>();
    row.record->m_dSizeMB = sizeMB;
    row.record->m_dDuration = seconds;
    // The row and the record it owns are moved into the list, so the local row must not be used
    // after this call.
    list->AppendFilledRow(std::move(row));
    // Shown at once, so a caller can select or edit row 0 straight after AddRow returns.
    list->ShowPendingRows();
}

} // namespace

// Every test builds its own window through Open, while one exit function, installed in
// initTestCase, counts the close handling's calls to it instead of ending the test process.
class TestMainWindow : public QObject
{
    Q_OBJECT

    int m_nExits = 0;
    // The status passed to the exit function on its latest call; CloseAndDestroy expects 1 there.
    int m_nLastStatus = 0;

    // Opens the window as the application does, and lets the start folder
    // be selected.
    std::unique_ptr<CKovaDlg> Open()
    {
        auto window = std::make_unique<CKovaDlg>();
        window->show();
        // Two rounds of events: work posted while the first round is handled, such as selecting
        // the start folder, is handled in the second.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // The start folder's load has ended.
        if (!QTest::qWaitFor([&window] { return !window->IsLoading(); }, 10000))
            qWarning("the start folder's load did not end");
        return window;
    }

    // Closes through the close handling (the process is not ended here).
    void CloseAndDestroy(std::unique_ptr<CKovaDlg>& window)
    {
        // The count is read before closing, so the check holds whatever earlier tests added to
        // m_nExits.
        const int exits = m_nExits;
        window->close();
        QCOMPARE(m_nExits, exits + 1);
        QCOMPARE(m_nLastStatus, 1);
        // The window is destroyed here so that the next Open builds a fresh one from what the
        // close stored.
        window.reset();
    }

private slots:
    void initTestCase()
    {
        // Services start once, before any window is created by the tests.
        CKovaApp::StartServices();
        // The close handling calls this instead of ending the process; it captures this, so it
        // counts into the test object's fields.
        CKovaDlg::SetExitFunction([this](int status) {
            ++m_nExits;
            m_nLastStatus = status;
        });
        // The folders are made under the home folder; later tests point LastDir at them or select
        // them in the tree.
        for (const char* folder : {"Music/Albums/Harbour", "Music/Live", "Documents"})
            QVERIFY(QDir(Home()).mkpath(QString::fromLatin1(folder)));
    }

    void init()
    {
        // Runs before each test, so each one opens like a first start no matter what the test
        // before it stored.
        ForgetEverything();
        // Queued answers from a test that failed midway are dropped, so they cannot be used up by
        // the next test.
        MessageBox::ClearNextAnswers();
        DesktopShell::ClearNextAnswers();
    }

    void firstStartShowsTheDefaults()
    {
        auto window = Open();
        QCOMPARE(window->windowTitle(), QStringLiteral("Tarnwick"));
        // With no stored placement the window opens maximised.
        QVERIFY(window->windowState() & Qt::WindowMaximized);

        CReportCtrl* list = window->List();
        QCOMPARE(list->GetColumnTotal(), int(COL_COUNT));
        const std::vector<int> widths = DefaultListColumnWidths();
        for (int c = 0; c < COL_COUNT; ++c) {
            QVERIFY2(list->IsColumnShown(c), qPrintable(QString::number(c)));
            QCOMPARE(list->GetColumnWidth(c), widths[size_t(c)]);
            // Arrow 1 goes with an ascending sort key, 2 with a descending one and 0 with none, as
            // the arrow checks later in this class show.
            QCOMPARE(list->GetHeaderArrow(c), c == COL_NAME ? 1 : 0);
        }
        QCOMPARE(list->m_aSortKeys.size(), size_t(1));
        QCOMPARE(list->m_aSortKeys.front().nColumn, 0);
        QCOMPARE(list->m_aSortKeys.front().bAscending, 1);

        QVERIFY(window->Splitter()->IsFirstPaneShown());
        QCOMPARE(window->Splitter()->LeftPaneRect().Width(), 200);
        // With LastDir empty the tree falls back to the Computer item.
        QCOMPARE(window->Tree()->GetSelectedItem(), window->Tree()->ComputerItem());

        QCOMPARE(window->StatusBar()->PaneText(0), QStringLiteral("No file"));
        QCOMPARE(window->StatusBar()->PaneText(1), QStringLiteral("No file selected"));
        QCOMPARE(window->StatusBar()->PaneText(2), OutputSummaryText());
        QCOMPARE(window->StatusBar()->height(), MainStatusBar::kHeight);
        // QRect::bottom() is top plus height minus one, so this puts the bar's last row on the
        // window's last row.
        QCOMPARE(window->StatusBar()->geometry().bottom(), window->height() - 1);
    }

    void menusHoldOnlyCommandsThatExist()
    {
        auto window = Open();
        QStringList titles;
        // The raw texts are kept here, with their & markers, to check the mnemonics.
        for (const QAction* action : window->MenuBar()->actions())
            titles << action->text();
        // Alt+F, Alt+E, Alt+V, Alt+O and Alt+H open the menus.
        QCOMPARE(titles,
                 (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&View"),
                              QStringLiteral("&Operation"), QStringLiteral("&Help")}));
        QCOMPARE(MenuTexts(TopMenu(*window, QStringLiteral("Operation"))),
                 (QStringList{QStringLiteral("Join"), QStringLiteral("-"), QStringLiteral("Options")}));
        const QStringList listItems{QStringLiteral("Open"),
                                    QStringLiteral("Open Containing Folder"),
                                    QStringLiteral("Rename File"),
                                    QStringLiteral("-"),
                                    QStringLiteral("Select All"),
                                    QStringLiteral("Select None"),
                                    QStringLiteral("Reverse Select"),
                                    QStringLiteral("Select Next"),
                                    QStringLiteral("-"),
                                    QStringLiteral("Move Up"),
                                    QStringLiteral("Move Down"),
                                    QStringLiteral("Move to Top"),
                                    QStringLiteral("Move to Bottom"),
                                    QStringLiteral("-"),
                                    QStringLiteral("Remove Selected"),
                                    QStringLiteral("Remove Dead"),
                                    QStringLiteral("Remove Duplicates"),
                                    QStringLiteral("Remove All"),
                                    QStringLiteral("Delete Files"),
                                    QStringLiteral("-"),
                                    QStringLiteral("Properties")};
        QCOMPARE(MenuTexts(TopMenu(*window, QStringLiteral("Edit"))), listItems);
        // The list's context menu is the Edit menu with Join Selected and a separator in front of
        // it.
        QCOMPARE(MenuTexts(window->ListMenu()),
                 QStringList({QStringLiteral("Join Selected"), QStringLiteral("-")}) + listItems);
        // The default action of a QMenu is the item drawn as the default; here it is the list's
        // Open command.
        QCOMPARE(window->ListMenu()->defaultAction(), window->Commands()->Action(ID_LIST_OPEN));
        QCOMPARE(
            MenuTexts(TopMenu(*window, QStringLiteral("File"))),
            (QStringList{QStringLiteral("Add File(s)"), QStringLiteral("Add Folder excluding Subfolders"),
                         QStringLiteral("Add Folder including Subfolders"), QStringLiteral("-"),
                         QStringLiteral("Exit")}));
        QCOMPARE(MenuTexts(TopMenu(*window, QStringLiteral("Help"))),
                 (QStringList{QStringLiteral("Help Content"), QStringLiteral("-"), QStringLiteral("Download"),
                              QStringLiteral("Support"), QStringLiteral("-"), QStringLiteral("About")}));
        QCOMPARE(
            MenuTexts(window->TreeMenu()),
            (QStringList{QStringLiteral("Show/Hide Folder Tree"), QStringLiteral("-"),
                         QStringLiteral("Refresh"), QStringLiteral("Go Up"), QStringLiteral("Go Back"),
                         QStringLiteral("Go Forward"), QStringLiteral("Expand Folder"), QStringLiteral("-"),
                         QStringLiteral("Open"), QStringLiteral("Create Folder"), QStringLiteral("Rename"),
                         QStringLiteral("Delete"), QStringLiteral("Properties")}));
        // Every item runs a command of the table.
        for (QMenu* menu : window->findChildren<QMenu*>())
            for (const QAction* action : menu->actions())
                if (!action->isSeparator() && !action->menu())
                    QVERIFY2(std::any_of(KovaCommandTable().begin(), KovaCommandTable().end(),
                                         [&](const KovaCommand& c) {
                                             // An item passes when it is the very QAction the
                                             // command object keeps for some ID of the table.
                                             return window->Commands()->Action(c.nID) == action;
                                         }),
                             qPrintable(action->text()));
    }

    void layoutSurvivesCloseAndReopen()
    {
        const QString folder = Home() + QStringLiteral("/Music/Albums/Harbour");
        {
            auto window = Open();
            CReportCtrl* list = window->List();
            // The width is set before the column is hidden, so 173 is the width the hidden column
            // keeps.
            QVERIFY(list->SetColumnWidth(COL_ALBUM, 173));
            QVERIFY(list->SetColumnShown(COL_ALBUM, false));
            QVERIFY(list->SetColumnWidth(COL_TITLE, 211));
            // The sort keys are set directly: size descending first, then name ascending.
            list->m_aSortKeys = {{COL_SIZE, 0}, {COL_NAME, 1}};
            // The command hides the tree, so the closed layout stores a hidden left pane.
            window->Commands()->Action(ID_VIEW_TREE)->trigger();
            QVERIFY(!window->Splitter()->IsFirstPaneShown());
            QVERIFY(window->Tree()->SelectPath(folder, false));
            // The window leaves the maximised state first, so the resize takes effect and the
            // stored placement holds a normal 720 by 530 size.
            window->showNormal();
            window->resize(720, 530);
            QCoreApplication::processEvents();
            CloseAndDestroy(window);
        }
        // The close stored the tree's selection as LastDir.
        QCOMPARE(g_Settings.LastDir, folder);

        auto window = Open();
        CReportCtrl* list = window->List();
        QVERIFY(!list->IsColumnShown(COL_ALBUM));
        // Hidden after the reopen, the column still holds its width, and showing it again brings
        // that width back.
        QCOMPARE(list->GetHiddenWidth(COL_ALBUM), 173);
        QCOMPARE(list->GetColumnWidth(COL_TITLE), 211);
        QVERIFY(list->SetColumnShown(COL_ALBUM, true));
        QCOMPARE(list->GetColumnWidth(COL_ALBUM), 173);
        QCOMPARE(list->m_aSortKeys.size(), size_t(2));
        QCOMPARE(list->m_aSortKeys[0].nColumn, int(COL_SIZE));
        QCOMPARE(list->m_aSortKeys[0].bAscending, 0);
        // Only the first key's column shows an arrow; 2 because that key is descending.
        QCOMPARE(list->GetHeaderArrow(COL_SIZE), 2);

        QVERIFY(!window->Splitter()->IsFirstPaneShown());
        QVERIFY(!window->Commands()->Action(ID_VIEW_TREE)->isChecked());
        QVERIFY(!(window->windowState() & Qt::WindowMaximized));
        // The reopened window is neither maximised nor resized: it takes the size stored at the
        // close.
        QCOMPARE(window->size(), QSize(720, 530));
        // The last folder is selected again once the window is shown.
        QCOMPARE(window->Tree()->GetSelectedPath(), folder);
        QCOMPARE(window->CurrentFolder(), folder);
    }

    void brokenStoredValuesOpenWithDefaults_data()
    {
        // Each row stores one bad value under key before the window opens; an empty key leaves the
        // profile as init emptied it and only LastDir is made bad.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("lastDir");
        QTest::newRow("short Column block")
            << "FileList/Column" << QByteArray("\x01\x00\x00", 3) << QString();
        QTest::newRow("Column of huge widths")
            << "FileList/Column" << QByteArray(18 * 8, '\xff') << QString();
        QTest::newRow("SortEx beyond the columns")
            << "FileList/SortEx" << BuildSortBlock({{99, 1}, {-3, 0}}) << QString();
        QTest::newRow("SortEx cut short") << "FileList/SortEx" << QByteArray("\x05\x00", 2) << QString();
        QTest::newRow("ShowLeftTree empty") << "FileList/ShowLeftTree" << QByteArray() << QString();
        // Thirteen bytes, where the close writes a placement of 44 bytes, as the child process
        // test checks.
        QTest::newRow("placement of the wrong size")
            << "Position/" + CKovaDlg::PlacementKey() << QByteArray(13, '\x07') << QString();
        // A path that names a file, not a folder, as the last folder.
        QTest::newRow("LastDir is a file") << QString() << QByteArray() << QStringLiteral("/etc/hostname");
        QTest::newRow("LastDir is gone")
            << QString() << QByteArray() << Home() + QStringLiteral("/Gone/Away");
    }

    void brokenStoredValuesOpenWithDefaults()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, lastDir);
        // Written through one QSettings object and synced by another, so the window's own
        // QSettings reads the value from storage.
        if (!key.isEmpty()) {
            QSettings().setValue(key, value);
            QSettings().sync();
        }
        // Set after init's StartSettings, so this LastDir is the one the window reads when it
        // opens.
        g_Settings.LastDir = lastDir;

        auto window = Open();
        CReportCtrl* list = window->List();
        QCOMPARE(list->GetColumnTotal(), int(COL_COUNT));
        const std::vector<int> widths = DefaultListColumnWidths();
        for (int c = 0; c < COL_COUNT; ++c) {
            // For a bad Column block every column must be shown; for the other keys this check
            // passes either way.
            QVERIFY(list->IsColumnShown(c) || key != QStringLiteral("FileList/Column"));
            if (list->IsColumnShown(c))
                QCOMPARE(list->GetColumnWidth(c), widths[size_t(c)]);
        }
        // front() needs at least one key; the fallback is one key on column 0.
        QCOMPARE(list->m_aSortKeys.front().nColumn, 0);
        QVERIFY(window->Splitter()->IsFirstPaneShown());
        QVERIFY(window->windowState() & Qt::WindowMaximized);
        // A LastDir that is a file or is gone leaves the Computer item selected, as on a first
        // start.
        QCOMPARE(window->Tree()->GetSelectedItem(), window->Tree()->ComputerItem());
        QVERIFY(window->isVisible());
    }

    void treeToggleKeepsCheckMarksInStep_data()
    {
        QTest::addColumn<bool>("focusInTree");
        QTest::newRow("focus in the tree") << true;
        QTest::newRow("focus in the list") << false;
    }

    void treeToggleKeepsCheckMarksInStep()
    {
        QFETCH(bool, focusInTree);
        auto window = Open();
        // The window is made active so focus and the key presses below reach its widgets.
        QApplication::setActiveWindow(window.get());
        QWidget* focus = focusInTree ? static_cast<QWidget*>(window->Tree()) : window->List();
        focus->setFocus();
        QAction* inView =
            FindIn(TopMenu(*window, QStringLiteral("View")), QStringLiteral("Show/Hide Folder Tree"));
        QAction* inTreeMenu = FindIn(window->TreeMenu(), QStringLiteral("Show/Hide Folder Tree"));
        QVERIFY(inView && inTreeMenu);
        QVERIFY(inView->isChecked() && inTreeMenu->isChecked());

        // F9 is sent to whichever pane has the focus; both menu items must lose their check
        // together.
        QTest::keyClick(focus, Qt::Key_F9);
        QVERIFY(!window->Splitter()->IsFirstPaneShown());
        QVERIFY(!window->Tree()->isVisible());
        QVERIFY(!inView->isChecked() && !inTreeMenu->isChecked());

        // The list kept the focus or takes it; F9 from there shows the tree again.
        window->List()->setFocus();
        QTest::keyClick(window->List(), Qt::Key_F9);
        QVERIFY(window->Splitter()->IsFirstPaneShown());
        QVERIFY(inView->isChecked() && inTreeMenu->isChecked());
        // Shown again, the tree comes back at the 200 pixels it had before it was hidden.
        QCOMPARE(window->Splitter()->LeftPaneRect().Width(), 200);
    }

    // Same two rows as the tree toggle test: focus in the tree, then in the list.
    void refreshKeyWorksFromEitherPane_data() { treeToggleKeepsCheckMarksInStep_data(); }

    void refreshKeyWorksFromEitherPane()
    {
        QFETCH(bool, focusInTree);
        const QString parent = Home() + QStringLiteral("/Documents");
        g_Settings.LastDir = parent;
        auto window = Open();
        QApplication::setActiveWindow(window.get());
        CFileTreeCtrl* tree = window->Tree();
        QCOMPARE(tree->GetSelectedPath(), parent);
        // The folder is expanded so that its child items exist and can be counted before and after
        // the refresh.
        tree->GetSelectedItem()->setExpanded(true);
        const int before = tree->GetSelectedItem()->childCount();

        // Each row adds a folder of its own name under Documents.
        const QString added =
            parent + (focusInTree ? QStringLiteral("/Fresh T") : QStringLiteral("/Fresh L"));
        QVERIFY(QDir().mkpath(added));
        QWidget* focus = focusInTree ? static_cast<QWidget*>(tree) : window->List();
        focus->setFocus();
        // F5 from either pane refreshes the selected folder: the selection stays and one more
        // child item appears.
        QTest::keyClick(focus, Qt::Key_F5);
        QCOMPARE(tree->GetSelectedPath(), parent);
        QCOMPARE(tree->GetSelectedItem()->childCount(), before + 1);
        // The added folder is removed, so the second row counts from the same number of children
        // as the first.
        QDir(added).removeRecursively();
    }

    void toolbarButtonsAndTooltips_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("tip");
        QTest::newRow("Add File(s)") << 0 << int(ID_FILE_ADDFILES)
                                     << "Add audio files to the current file list";
        QTest::newRow("Add Folder") << 1 << int(ID_FILE_ADDFOLDER)
                                    << "Add folder excluding subfolders to current file list";
        QTest::newRow("Add Subfolders")
            << 2 << int(ID_FILE_ADDSUBFOLDERS) << "Add folder including subfolders to current file list";
        QTest::newRow("Join") << 3 << int(ID_JOIN) << "Join the files in the list";
        QTest::newRow("Options") << 4 << int(ID_OPTIONS) << "Open the option dialog";
        QTest::newRow("Download") << 5 << int(ID_HELP_DOWNLOAD)
                                  << "Want to cut and join mp3 WITHOUT QUALITY LOSS? Download now!";
        QTest::newRow("Help Content") << 6 << int(ID_HELP_CONTENT) << "Launch the help of Tarnwick";
        QTest::newRow("About") << 7 << int(ID_HELP_ABOUT) << "About Tarnwick";
    }

    void toolbarButtonsAndTooltips()
    {
        QFETCH(int, index);
        QFETCH(int, id);
        QFETCH(QString, tip);
        auto window = Open();
        QToolBar* bar = window->ToolBar();
        // actions() counts separators as well, so exactly 8 means the bar holds the eight buttons
        // of the data rows and nothing else.
        QCOMPARE(bar->actions().size(), 8);
        QCOMPARE(bar->iconSize(), QSize(48, 48));
        QAction* action = bar->actions().at(index);
        QCOMPARE(action, window->Commands()->Action(id));
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        QVERIFY(button);
        QCOMPARE(button->toolTip(), tip);
        QVERIFY(!button->icon().pixmap(48, 48).isNull());
        // A button may carry text only if its style shows the icon alone.
        QVERIFY(button->text().isEmpty() || button->toolButtonStyle() == Qt::ToolButtonIconOnly);
    }

    void supportTipNamesTheAddress()
    {
        // The tip is read from the command table without opening a window.
        const QString tip = KovaCommandTip(ID_HELP_EMAIL);
        QVERIFY(tip.startsWith(QStringLiteral("Mail to ")));
        QVERIFY(tip.contains(QStringLiteral("@")));
        // No "%1" may remain, so the address has been filled into the tip's text.
        QVERIFY(!tip.contains(QStringLiteral("%1")));
        QVERIFY(tip.endsWith(QStringLiteral(" to ask questions, give advices & comments or report bugs")));
    }

    void commandStates_data()
    {
        // Each row gives the state fields set below, and whether the command's enabled function
        // must accept that state.
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("Open with a folder") << int(ID_TREE_OPEN) << true << false << false << true;
        QTest::newRow("Open without a folder") << int(ID_TREE_OPEN) << false << false << false << false;
        // Delete stays enabled while a load runs, but Expand does not.
        QTest::newRow("Delete while loading") << int(ID_TREE_DELETE) << true << false << true << true;
        QTest::newRow("Expand while loading") << int(ID_TREE_EXPAND) << true << false << true << false;
        QTest::newRow("Expand when idle") << int(ID_TREE_EXPAND) << true << false << false << true;
        QTest::newRow("Go Back with history") << int(ID_TREE_GOBACK) << true << true << false << true;
        QTest::newRow("Go Back without history") << int(ID_TREE_GOBACK) << true << false << false << false;
        // Go Forward stays off even with bCanGoBack set, so it does not follow that field.
        QTest::newRow("Go Forward without history")
            << int(ID_TREE_GOFORWARD) << true << true << false << false;
        // Refresh needs neither a selected folder nor an idle window.
        QTest::newRow("Refresh without a folder") << int(ID_TREE_REFRESH) << false << false << false << true;
        QTest::newRow("Refresh while loading") << int(ID_TREE_REFRESH) << true << false << true << true;
        QTest::newRow("Add File(s) while loading") << int(ID_FILE_ADDFILES) << false << false << true << true;
        QTest::newRow("Exit while busy") << int(ID_FILE_EXIT) << false << false << true << true;
        QTest::newRow("tree toggle while busy") << int(ID_VIEW_TREE) << false << false << true << true;
    }

    void commandStates()
    {
        QFETCH(int, id);
        QFETCH(bool, selected);
        QFETCH(bool, back);
        QFETCH(bool, loading);
        QFETCH(bool, enabled);
        const KovaCommand* command = FindKovaCommand(id);
        QVERIFY(command);
        // The fields not set below keep the values CommandState starts with.
        CommandState state;
        state.bTreeItemSelected = selected;
        state.bCanGoBack = back;
        state.bLoading = loading;
        // The enabled rule is a plain function of the state, so it is checked without building a
        // window.
        QCOMPARE(command->pfnEnabled(state), enabled);
    }

    void treeCommandsReachTheTree()
    {
        const QString music = Home() + QStringLiteral("/Music");
        const QString albums = music + QStringLiteral("/Albums");
        g_Settings.LastDir = albums;
        auto window = Open();
        CFileTreeCtrl* tree = window->Tree();
        KovaCommands* commands = window->Commands();
        // Each step waits for the load to end and refreshes the command states, so the isEnabled
        // check sees the state for the current folder.
        auto run = [&](int id) {
            QTRY_VERIFY(!window->IsLoading());
            window->UpdateCommands();
            QAction* action = commands->Action(id);
            QVERIFY2(action->isEnabled(), qPrintable(action->text()));
            action->trigger();
        };
        QCOMPARE(tree->GetSelectedPath(), albums);

        // Go Up moves from Albums to Music, and the list's folder follows the tree.
        run(ID_TREE_GOUP);
        QCOMPARE(tree->GetSelectedPath(), music);
        QCOMPARE(window->CurrentFolder(), music);
        // The Go Up step left Albums in the back history; Go Back returns there and Go Forward
        // undoes it.
        run(ID_TREE_GOBACK);
        QCOMPARE(tree->GetSelectedPath(), albums);
        run(ID_TREE_GOFORWARD);
        QCOMPARE(tree->GetSelectedPath(), music);

        run(ID_TREE_EXPAND);
        QVERIFY(tree->GetSelectedItem()->isExpanded());

        // The next desktop request gets this answer; LastRequest then shows what the tree command
        // asked the desktop to do and on which paths.
        DesktopShell::SetNextAnswer(DesktopShell::Result::Opened);
        run(ID_TREE_OPEN);
        QCOMPARE(DesktopShell::LastRequest().action, DesktopShell::Action::Open);
        QCOMPARE(DesktopShell::LastRequest().targets, QStringList{music});
        DesktopShell::SetNextAnswer(DesktopShell::Result::Shown);
        run(ID_TREE_PROPERTIES);
        QCOMPARE(DesktopShell::LastRequest().action, DesktopShell::Action::ShowProperties);
        QCOMPARE(DesktopShell::LastRequest().targets, QStringList{music});

        // A new folder, selected with its name being edited; Esc keeps the name.
        run(ID_TREE_CREATEFOLDER);
        // The new folder is made on disk under the selected folder with this name.
        const QString created = music + QStringLiteral("/New Folder");
        QVERIFY(QFileInfo(created).isDir());
        QCOMPARE(tree->GetSelectedPath(), created);
        // The name editor is a QLineEdit inside the tree and holds the focus.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor && tree->isAncestorOf(editor));
        // Esc ends the edit with the name kept; the window must neither close nor start closing.
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QVERIFY(!window->IsClosing());

        run(ID_TREE_RENAME);
        editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor && tree->isAncestorOf(editor));
        editor->setText(QStringLiteral("Renamed"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Waited for, since the rename on disk may finish after the key press returns.
        QTRY_VERIFY(QFileInfo(music + QStringLiteral("/Renamed")).isDir());
        QVERIFY(!window->IsClosing());

        // To the trash, without a question.
        QVERIFY(tree->SelectPath(music + QStringLiteral("/Renamed"), false));
        // The box count is taken before the delete, so an unchanged count means no box asked a
        // question.
        const int boxes = MessageBox::ShownCount();
        run(ID_TREE_DELETE);
        QVERIFY(!QFileInfo::exists(music + QStringLiteral("/Renamed")));
        QCOMPARE(MessageBox::ShownCount(), boxes);
    }

    void rightClickOpensTheTreeMenuOnTheFolder()
    {
        g_Settings.LastDir = Home() + QStringLiteral("/Music");
        auto window = Open();
        CFileTreeCtrl* tree = window->Tree();
        // The desktop item is a different item from the selected Music folder, so the click must
        // move the selection.
        QTreeWidgetItem* desktop = tree->DesktopItem();
        QVERIFY(desktop && desktop != tree->GetSelectedItem());
        const QPoint at = tree->visualItemRect(desktop).center();
        // The event is sent to the viewport, where the tree's item positions are measured.
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(tree->viewport(), &click);
        QCOMPARE(tree->GetSelectedItem(), desktop);
        QVERIFY(window->TreeMenu()->isVisible());
        // The menu shows the state of the moment it opened.
        QVERIFY(window->Commands()->Action(ID_TREE_OPEN)->isEnabled());
        // Go Back is expected enabled because the right click moved the selection away from Music.
        QVERIFY(window->Commands()->Action(ID_TREE_GOBACK)->isEnabled());
        // The menu is still open after sendEvent returns, so it is hidden here.
        window->TreeMenu()->hide();
    }

    void activationUnminimisesOnly()
    {
        auto window = Open();
        QVERIFY(window->windowState() & Qt::WindowMaximized);
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
        // Activation takes away only the minimised flag; the maximised state stays.
        CKovaApp::Activate(window.get());
        QVERIFY(!(window->windowState() & Qt::WindowMinimized));
        QVERIFY(window->windowState() & Qt::WindowMaximized);

        window->setWindowState(Qt::WindowNoState);
        window->resize(640, 480);
        // A normal window that is already shown keeps its state and size.
        CKovaApp::Activate(window.get());
        QCOMPARE(window->windowState(), Qt::WindowNoState);
        QCOMPARE(window->size(), QSize(640, 480));
    }

    void escAndEnterDoNothing_data()
    {
        // Each row names the pane that gets the focus and the key pressed there.
        QTest::addColumn<bool>("inTree");
        QTest::addColumn<int>("key");
        QTest::newRow("Esc in the tree") << true << int(Qt::Key_Escape);
        QTest::newRow("Enter in the tree") << true << int(Qt::Key_Return);
        QTest::newRow("keypad Enter in the tree") << true << int(Qt::Key_Enter);
        QTest::newRow("Esc in the list") << false << int(Qt::Key_Escape);
        QTest::newRow("Enter in the list") << false << int(Qt::Key_Return);
    }

    void escAndEnterDoNothing()
    {
        QFETCH(bool, inTree);
        QFETCH(int, key);
        g_Settings.LastDir = Home() + QStringLiteral("/Music");
        auto window = Open();
        QApplication::setActiveWindow(window.get());
        AddRow(window->List(), QStringLiteral("a.mp3"), 1.0, 10.0);
        // A selected, focused row gives Enter in the list something it could act on.
        window->List()->ApplyRowState(0, ROW_SELECTED | ROW_FOCUSED);
        QWidget* target = inTree ? static_cast<QWidget*>(window->Tree()) : window->List();
        target->setFocus();
        const int requests = DesktopShell::RequestCount();
        const int exits = m_nExits;

        QTest::keyClick(target, Qt::Key(key));
        QCoreApplication::processEvents();
        QVERIFY(window->isVisible());
        // A QDialog normally rejects on Esc and accepts on Enter; a result of 0, a visible window
        // and no new exit call show that neither happened.
        QCOMPARE(window->result(), 0);
        QCOMPARE(m_nExits, exits);
        // The request count is compared with the one taken before the key press.
        QCOMPARE(DesktopShell::RequestCount(), requests); // Enter did not open the folder
        QVERIFY(!window->List()->IsEditActive());
        // The folder selected by LastDir stays selected after the key.
        QCOMPARE(window->Tree()->GetSelectedPath(), Home() + QStringLiteral("/Music"));
    }

    void listEditorKeepsItsKeys()
    {
        auto window = Open();
        CReportCtrl* list = window->List();
        AddRow(list, QStringLiteral("a.mp3"), 1.0, 10.0);
        // The editor opens on row 0's name cell.
        QVERIFY(list->OpenEditor(0, COL_NAME));
        list->Editor()->setText(QStringLiteral("b.mp3"));
        // Esc drops the typed text and brings back the old name.
        QTest::keyClick(list->Editor(), Qt::Key_Escape);
        QVERIFY(!list->IsEditActive());
        QCOMPARE(list->GetCellText(0, COL_NAME), QStringLiteral("a.mp3"));
        QVERIFY(window->isVisible());

        // Enter commits: a rename, which fails for a row with no file behind
        // it; its box is answered and the old name comes back.
        QVERIFY(list->OpenEditor(0, COL_NAME));
        list->Editor()->setText(QStringLiteral("c.mp3"));
        // The answer is queued before Enter, so the rename's error box is answered at once instead
        // of waiting for a user.
        MessageBox::SetNextAnswer(MessageBox::kOk);
        QTest::keyClick(list->Editor(), Qt::Key_Return);
        QVERIFY(!list->IsEditActive());
        // Waited for until the box has used up the queued answer.
        QTRY_COMPARE(MessageBox::PendingAnswers(), 0);
        QCOMPARE(MessageBox::LastText(), QStringLiteral("Fail to Rename File!"));
        QCOMPARE(list->GetCellText(0, COL_NAME), QStringLiteral("a.mp3"));
        QVERIFY(window->isVisible());
    }

    void ctrlClickNeverDeselectsTheFolder()
    {
        const QString folder = Home() + QStringLiteral("/Music");
        g_Settings.LastDir = folder;
        auto window = Open();
        CFileTreeCtrl* tree = window->Tree();
        QTreeWidgetItem* item = tree->GetSelectedItem();
        QVERIFY(item);
        const QPoint centre = tree->visualItemRect(item).center();
        // A Ctrl click on the selected item would toggle it off in a multi-selection view; here
        // the folder stays selected.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, centre);
        QCOMPARE(tree->GetSelectedPath(), folder);
        tree->setFocus();
        // Ctrl+Space is the keyboard form of the same toggle, and it leaves the selection as well.
        QTest::keyClick(tree, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(tree->GetSelectedPath(), folder);
    }

    void selectionPaneFollowsTheList()
    {
        auto window = Open();
        CReportCtrl* list = window->List();
        AddRow(list, QStringLiteral("a.mp3"), 1.5, 59.9);
        AddRow(list, QStringLiteral("b.mp3"), 2.25, 60.2);
        AddRow(list, QStringLiteral("c.mp3"), 0.3, 3600.0);
        // Rows 0 and 2: 1.5 plus 0.3 gives 1.80 MB; 59.9 plus 3600.0 gives 3659.9 seconds, shown
        // as 01:00:59, so the fraction is dropped rather than rounded up to 01:01:00.
        list->ApplyRowState(0, ROW_SELECTED);
        list->ApplyRowState(2, ROW_SELECTED);
        QCOMPARE(window->StatusBar()->PaneText(1), QStringLiteral("2 file(s) selected, 1.80 MB   01:00:59"));
        // Every selected row becomes unselected, and the pane falls back to its empty text.
        list->ApplyStateToRows(ROW_SELECTED, ROW_UNSELECTED);
        QCOMPARE(window->StatusBar()->PaneText(1), QStringLiteral("No file selected"));
    }

    void headerArrowsFollowTheSort()
    {
        auto window = Open();
        CReportCtrl* list = window->List();
        // The first click on a new column sorts it ascending, and the name column loses its arrow.
        list->HeaderClicked(COL_SIZE);
        // Events are processed so that any queued update of the header is done before the arrows
        // are read.
        QCoreApplication::processEvents();
        QCOMPARE(list->GetHeaderArrow(COL_SIZE), 1);
        QCOMPARE(list->GetHeaderArrow(COL_NAME), 0);
        // A second click on the same column reverses it to descending, arrow 2, with every other
        // column bare.
        list->HeaderClicked(COL_SIZE);
        QCoreApplication::processEvents();
        QCOMPARE(list->GetHeaderArrow(COL_SIZE), 2);
        for (int c = 0; c < COL_COUNT; ++c)
            if (c != COL_SIZE)
                QCOMPARE(list->GetHeaderArrow(c), 0);
    }

    void helpOpensThePageBesideTheProgram()
    {
        auto window = Open();
        // The help file's path is absolute and ends in Help.html.
        QVERIFY(QFileInfo(CKovaDlg::HelpFilePath()).isAbsolute());
        QCOMPARE(QFileInfo(CKovaDlg::HelpFilePath()).fileName(), QStringLiteral("Help.html"));
        DesktopShell::SetNextAnswer(DesktopShell::Result::Opened);
        // F1 pressed in the list asks the desktop to open the help file.
        QTest::keyClick(window->List(), Qt::Key_F1);
        QCOMPARE(DesktopShell::LastRequest().action, DesktopShell::Action::Open);
        QCOMPARE(DesktopShell::LastRequest().targets, QStringList{CKovaDlg::HelpFilePath()});

        DesktopShell::SetNextAnswer(DesktopShell::Result::Opened);
        window->Commands()->Action(ID_HELP_EMAIL)->trigger();
        // The Support command asks the desktop for a mailto: link.
        QVERIFY(DesktopShell::LastRequest().targets.value(0).startsWith(QStringLiteral("mailto:")));
    }

    void aboutOpensModally()
    {
        auto window = Open();
        bool sawBox = false;
        // A zero timer fires inside the event loop of the modal box, while trigger below is still
        // blocked; closing the box there lets trigger return.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            sawBox = modal && modal->windowTitle() == QStringLiteral("About Tarnwick");
            if (modal)
                modal->close();
        });
        window->Commands()->Action(ID_HELP_ABOUT)->trigger();
        // sawBox is true only if a modal widget with this title was open when the timer fired.
        QVERIFY(sawBox);
        QVERIFY(window->isVisible());
    }

    void closingTwiceSavesOnce()
    {
        auto window = Open();
        const int exits = m_nExits;
        const int boxes = MessageBox::ShownCount();
        // Exit starts the close handling; the window then counts as closing.
        window->Commands()->Action(ID_FILE_EXIT)->trigger();
        QVERIFY(window->IsClosing());
        // Config.ini is removed between the two requests, so any write by the second one would
        // bring it back.
        QFile::remove(ConfigFilePath());
        window->close();
        // One exit call for the two requests together.
        QCOMPARE(m_nExits, exits + 1);
        QCOMPARE(MessageBox::ShownCount(), boxes);
        // The second request wrote nothing.
        QVERIFY(!QFileInfo::exists(ConfigFilePath()));
    }

    void profileThatCannotBeWrittenIsReported()
    {
        auto window = Open();
        // A folder where the profile file belongs: no write can succeed.
        const QString file = QSettings().fileName();
        QFile::remove(file);
        // A folder now stands at the profile's path, so saving the profile cannot succeed.
        QVERIFY(QDir().mkpath(file));
        // Two answers are queued so that no box shown during the close waits for a user.
        MessageBox::SetNextAnswer(MessageBox::kOk);
        MessageBox::SetNextAnswer(MessageBox::kOk);
        CloseAndDestroy(window);
        QCOMPARE(MessageBox::LastText(), QStringLiteral("Fail to Save!"));
        // The folder is removed so the tests that follow can write the profile again.
        QDir(file).removeRecursively();
        // Config.ini was written all the same.
        QVERIFY(QFileInfo(ConfigFilePath()).size() > 0);
    }
};

TARNWICK_TEST_GUI_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
