// The folder tree on a real folder tree inside the private test home: lazy
// filling, filters and order, vanished folders, history, walking to a path,
// the folder commands, expand all, colours, slow volumes and odd names.
#include "CFileTreeCtrl.h"
#include "MessageBox.h"
#include "MountTable.h"
#include "TestGuiMain.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QUrl>
#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when the item already has children, or was told to show an expand button before it was
// read. Both cases count because a folder that is filled lazily carries only the indicator policy
// and has zero children.
bool ShowsExpander(const QTreeWidgetItem* item)
{
    return item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

// Collects the m_strName of each direct child in display order, so a comparison checks both which
// names are listed and their order. It reads ItemInfo, so every child must carry one.
QStringList ChildNames(const QTreeWidgetItem* item)
{
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i) {
        names << CFileTreeCtrl::ItemInfo(item->child(i))->m_strName;
    }
    return names;
}

// Searches by the stored name rather than by the label, so an item is still found while its label
// is being edited. Returns null when no child has that name.
QTreeWidgetItem* ChildNamed(const QTreeWidgetItem* item, const QString& name)
{
    for (int i = 0; i < item->childCount(); ++i) {
        if (CFileTreeCtrl::ItemInfo(item->child(i))->m_strName == name) {
            return item->child(i);
        }
    }
    return nullptr;
}

// Replaces any file at the path with the given content, one byte by default. A QVERIFY failure
// inside a void helper returns only from this helper, not from the calling test slot.
void WriteFile(const QString& path, const QByteArray& content = "x")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// Each slot runs against a fresh "case" folder under the home and a freshly configured tree. init
// rebuilds both. cleanup drops the tree, restores the real mount table and clears queued
// message-box answers, so no test sees another's state.
class TestFileTree : public QObject
{
    Q_OBJECT

private:
    // Captured once in initTestCase. The Desktop, the case folder, the fake mount table and the
    // trash checks are all placed relative to it.
    QString m_strHome;
    QString m_strCase; // a fresh folder per test inside the home folder
    // Owned here. Some tests replace it with a tree set up differently from MakeTree, and cleanup
    // destroys it before the mount source is reset.
    std::unique_ptr<CFileTreeCtrl> m_pTree;
    // Set only by FakeMounts, which points the mount table at this file.
    QString m_strMountInfo;

    // Builds an absolute path inside the case folder; for example, "a/b" becomes
    // "<home>/case/a/b".
    QString P(const QString& relative) const { return m_strCase + QLatin1Char('/') + relative; }

    void MakeDirs(const QStringList& relatives)
    {
        for (const QString& relative : relatives) {
            // mkpath also creates every missing parent, so "a/a1" makes both "a" and "a/a1".
            QVERIFY(QDir().mkpath(P(relative)));
        }
    }

    // The tree as the main window sets it up.
    void MakeTree()
    {
        m_pTree = std::make_unique<CFileTreeCtrl>();
        m_pTree->resize(400, 600);
        m_pTree->show();
        // A hide mask of 0 hides nothing. Tests that check filters set their own mask and file
        // options afterwards.
        m_pTree->SetFileHideMask(0);
        m_pTree->SetShowFiles(false);
        m_pTree->SetAllowRename(true);
        m_pTree->SetAllowDelete(true);
        m_pTree->SetAllowCreateFolder(true);
        // imageListFillsTheTree shows the tree stays empty until this is called, so it comes last,
        // after every option is set.
        m_pTree->SetSystemImageList();
    }

    // Selects path and returns its item (the whole path must be reached).
    QTreeWidgetItem* Select(const QString& path)
    {
        // The argument here is false; the one test that passes true also expects the reached item
        // to be expanded. A walk that stops short of the full path yields null rather than the
        // partial item.
        if (!m_pTree->SelectPath(path, false)) {
            return nullptr;
        }
        return m_pTree->GetSelectedItem();
    }

    // A mount table of this process plus the given lines, read by the tree.
    void FakeMounts(const QStringList& extraLines)
    {
        // Starts from this process's real mount table so the real mounts stay listed, then appends
        // synthetic lines in the same mountinfo format.
        QFile real(QStringLiteral("/proc/self/mountinfo"));
        QVERIFY(real.open(QIODevice::ReadOnly));
        QByteArray text = real.readAll();
        for (const QString& line : extraLines) {
            text += QFile::encodeName(line) + '\n';
        }
        // The file is kept outside the case folder so init's clean-up does not touch it. It is
        // rewritten on every call.
        m_strMountInfo = m_strHome + QStringLiteral("/mountinfo.txt");
        WriteFile(m_strMountInfo, text);
        // From here on the tree reads this file instead of the kernel's table, until cleanup
        // passes an empty string.
        MountTable::SetSourceForTesting(m_strMountInfo);
    }

    QLineEdit* Editor() const
    {
        // The label editor is a QLineEdit child of the tree. Only a visible one counts, so null
        // means no edit is open.
        for (QLineEdit* editor : m_pTree->findChildren<QLineEdit*>()) {
            if (editor->isVisible()) {
                return editor;
            }
        }
        return nullptr;
    }

    // Types text into the open label editor and ends the edit with Enter.
    void CommitEdit(const QString& text)
    {
        QLineEdit* editor = Editor();
        QVERIFY(editor);
        editor->setText(text);
        // Enter commits the edit the way a user would, rather than calling a commit method
        // directly.
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor closes through the event loop, so QTRY_VERIFY keeps processing events until
        // it is gone or the default timeout passes.
        QTRY_VERIFY(!Editor());
        QCoreApplication::processEvents(); // the rename runs once the editor is gone
    }

private slots:
    void initTestCase()
    {
        m_strHome = QDir::homePath();
        // rootLayout expects the single top item to be this Desktop folder, so it must exist
        // before any tree is built.
        QVERIFY(QDir().mkpath(m_strHome + QStringLiteral("/Desktop")));
    }

    void init()
    {
        m_strCase = m_strHome + QStringLiteral("/case");
        // The fixed name is wiped and recreated, so every test starts with an empty folder even if
        // an earlier run left files behind.
        QDir(m_strCase).removeRecursively();
        QVERIFY(QDir().mkpath(m_strCase));
        // Answers left queued by one test would otherwise answer the next test's message boxes.
        MessageBox::ClearNextAnswers();
        MakeTree();
    }

    void cleanup()
    {
        m_pTree.reset();
        // An empty source returns the mount table to its default.
        MountTable::SetSourceForTesting(QString());
        MessageBox::ClearNextAnswers();
    }

    void lazyFillOnExpand()
    {
        // "dotonly" holds just a hidden folder, and "filesinside" holds just a file. Together with
        // "empty", these are three ways a folder can have nothing to show.
        MakeDirs({QStringLiteral("a/a1"), QStringLiteral("empty"), QStringLiteral("dotonly/.hidden")});
        WriteFile(P(QStringLiteral("fileonly.txt")));
        QVERIFY(QDir().mkpath(P(QStringLiteral("filesinside"))));
        WriteFile(P(QStringLiteral("filesinside/song.mp3")));
        m_pTree->Refresh();
        QTreeWidgetItem* folder = Select(m_strCase);
        QVERIFY(folder);
        // The folder gets its expand button from a look ahead, not from a full read, so its
        // children stay unread until it is opened.
        QCOMPARE(folder->childCount(), 0); // not read before it is opened
        QVERIFY(ShowsExpander(folder));
        folder->setExpanded(true);
        // fileonly.txt is missing because MakeTree turned file display off.
        QCOMPARE(ChildNames(folder), (QStringList{"a", "dotonly", "empty", "filesinside"}));
        // The has-children test looks at what would be shown: folders only.
        QVERIFY(ShowsExpander(ChildNamed(folder, "a")));
        QVERIFY(!ShowsExpander(ChildNamed(folder, "empty")));
        // A folder whose only subfolder starts with a dot gets no expand button, even with mask 0.
        // filtersAndOrder shows such folders are never listed.
        QVERIFY(!ShowsExpander(ChildNamed(folder, "dotonly")));
        QVERIFY(!ShowsExpander(ChildNamed(folder, "filesinside")));
        // "a" was judged to have children without being read, so its own children are still not
        // loaded.
        QCOMPARE(ChildNamed(folder, "a")->childCount(), 0);

        // Collapsing discards the children; the next expand reads the disk again.
        MakeDirs({QStringLiteral("later")});
        // Collapsing here goes through the same handler a user click would, so it tests the real
        // discard path.
        folder->setExpanded(false);
        QCOMPARE(folder->childCount(), 0);
        QVERIFY(ShowsExpander(folder));
        folder->setExpanded(true);
        QVERIFY(ChildNames(folder).contains("later"));

        // A folder whose subfolders all went loses its expand button on expand.
        QTreeWidgetItem* a = ChildNamed(folder, "a");
        // "a" still shows its button from the earlier look ahead. The disk change is seen only
        // when "a" is expanded and read.
        QVERIFY(QDir(P("a/a1")).removeRecursively());
        a->setExpanded(true);
        QCOMPARE(a->childCount(), 0);
        QVERIFY(!ShowsExpander(a));
        // The tree also collapses the item again, instead of leaving an expanded item with nothing
        // under it.
        QVERIFY(!a->isExpanded());
    }

    void filtersAndOrder_data()
    {
        // Columns: whether files are shown, the hide mask, the file patterns, and the expected
        // child names in order.
        QTest::addColumn<bool>("showFiles");
        QTest::addColumn<quint32>("fileMask");
        QTest::addColumn<QStringList>("patterns");
        QTest::addColumn<QStringList>("expected");
        const quint32 standard = kDefaultHideMask;
        QTest::newRow("folders only")
            << false << 0u << QStringList{"*.*"} << QStringList{"Alpha", "beta", "Gamma"};
        // Files follow folders, and each group is sorted ignoring case: ".dot.mp3", "b.txt",
        // "C.MP3", "noext". The dot sorts before letters.
        QTest::newRow("files after folders, hidden files shown with mask 0")
            << true << 0u << QStringList{"*.*"}
            << QStringList{"Alpha", "beta", "Gamma", ".dot.mp3", "b.txt", "C.MP3", "noext"};
        // "noext" has no dot but still matches "*.*", so the pattern behaves as "any file" rather
        // than "a name with a dot".
        QTest::newRow("default mask hides dot files, *.* matches a name without a dot")
            << true << standard << QStringList{"*.*"}
            << QStringList{"Alpha", "beta", "Gamma", "b.txt", "C.MP3", "noext"};
        QTest::newRow("extension pattern ignores case")
            << true << standard << QStringList{"*.mp3"} << QStringList{"Alpha", "beta", "Gamma", "C.MP3"};
        // "b.txt" matches both patterns yet is listed once.
        QTest::newRow("two patterns list a file once")
            << true << standard << QStringList{"*.txt", "*.*"}
            << QStringList{"Alpha", "beta", "Gamma", "b.txt", "C.MP3", "noext"};
        // "?" stands for exactly one character, so "b.txt" matches while "C.MP3" and "noext" do
        // not.
        QTest::newRow("question mark")
            << true << standard << QStringList{"?.txt"} << QStringList{"Alpha", "beta", "Gamma", "b.txt"};
    }

    void filtersAndOrder()
    {
        QFETCH(bool, showFiles);
        QFETCH(quint32, fileMask);
        QFETCH(QStringList, patterns);
        QFETCH(QStringList, expected);
        MakeDirs({QStringLiteral("Gamma"), QStringLiteral("Alpha"), QStringLiteral("beta"),
                  QStringLiteral(".hidden")});
        for (const char* name : {"noext", "b.txt", "C.MP3", ".dot.mp3"}) {
            WriteFile(P(QString::fromLatin1(name)));
        }
        // The patterns are set before the two setters that refresh, so the refresh that follows
        // already uses them.
        m_pTree->SetFilePatterns(patterns);
        m_pTree->SetFileHideMask(fileMask); // refreshes
        m_pTree->SetShowFiles(showFiles);   // refreshes
        QTreeWidgetItem* folder = Select(m_strCase);
        QVERIFY(folder);
        folder->setExpanded(true);
        QCOMPARE(ChildNames(folder), expected);
        for (int i = 0; i < folder->childCount(); ++i) {
            // Every row lists the same three visible folders first, so index below 3 must be a
            // folder and anything after it a file.
            QCOMPARE(CFileTreeCtrl::ItemInfo(folder->child(i))->m_nType,
                     quint8(i < 3 ? TREE_ITEM_FOLDER : TREE_ITEM_FILE));
        }
    }

    void rootLayout()
    {
        // These folders go into the shared Desktop, not the case folder, so the test removes them
        // at its end itself.
        QVERIFY(QDir().mkpath(m_strHome + QStringLiteral("/Desktop/zeta")));
        QVERIFY(QDir().mkpath(m_strHome + QStringLiteral("/Desktop/Alpha")));
        m_pTree->Refresh();
        QTreeWidgetItem* root = m_pTree->DesktopItem();
        QVERIFY(root);
        // One top item: the Desktop. Under it come the profile, computer and network items, then
        // the Desktop's own folders sorted ignoring case ("Alpha" before "zeta").
        QCOMPARE(m_pTree->topLevelItemCount(), 1);
        QCOMPARE(CFileTreeCtrl::ItemInfo(root)->m_strPath, m_strHome + QStringLiteral("/Desktop"));
        QVERIFY(root->isExpanded());
        QCOMPARE(root->child(0), m_pTree->ProfileItem());
        QCOMPARE(root->child(1), m_pTree->ComputerItem());
        QCOMPARE(root->child(2), m_pTree->NetworkItem());
        QCOMPARE(ChildNames(root).mid(3), (QStringList{"Alpha", "zeta"}));
        QCOMPARE(CFileTreeCtrl::ItemInfo(m_pTree->ProfileItem())->m_strPath, m_strHome);
        // "Computer" holds "/" and never the kernel's pseudo file systems.
        QTreeWidgetItem* computer = m_pTree->ComputerItem();
        // Expanding fills Computer with one item per mount that the tree lists. The loop checks
        // each one is a drive and none lies under the kernel's /proc, /sys or /dev trees.
        computer->setExpanded(true);
        const QStringList drives = ChildNames(computer);
        QVERIFY(drives.contains("/"));
        for (const QString& drive : drives) {
            QVERIFY2(!drive.startsWith("/proc") && !drive.startsWith("/sys") && !drive.startsWith("/dev"),
                     qPrintable(drive));
            QCOMPARE(CFileTreeCtrl::ItemInfo(computer->child(drives.indexOf(drive)))->m_nType,
                     quint8(TREE_ITEM_DRIVE));
        }
        // The Desktop is emptied and recreated, so later tests see only the three special items
        // under the root.
        QVERIFY(QDir(m_strHome + QStringLiteral("/Desktop")).removeRecursively());
        QVERIFY(QDir().mkpath(m_strHome + QStringLiteral("/Desktop")));
    }

    void vanishedFolders()
    {
        MakeDirs({QStringLiteral("only/gone"), QStringLiteral("two/x/inner"), QStringLiteral("two/y")});
        m_pTree->Refresh();
        // "only" has a single subfolder, so removing it checks what happens when a parent loses
        // its last child.
        QTreeWidgetItem* only = Select(P("only"));
        QVERIFY(only);
        only->setExpanded(true);
        QTreeWidgetItem* gone = ChildNamed(only, "gone");
        QVERIFY(gone);
        QVERIFY(QDir(P("only/gone")).removeRecursively());
        // Selecting it removes it; its parent, now childless, is selected.
        m_pTree->setCurrentItem(gone);
        QCOMPARE(only->childCount(), 0);
        QVERIFY(!ShowsExpander(only));
        QCOMPARE(m_pTree->GetSelectedPath(), P("only"));

        // Expanding a folder that went removes it as well.
        QTreeWidgetItem* two = Select(P("two"));
        QVERIFY(two);
        two->setExpanded(true);
        // "x" has its own subfolder, so its item shows an expand button that leads to something
        // that is gone from disk.
        QTreeWidgetItem* x = ChildNamed(two, "x");
        QVERIFY(QDir(P("two/x")).removeRecursively());
        // "y" gains a subfolder, so "two" still has something to show after "x" is dropped.
        QDir().mkpath(P("two/y/z"));
        QTreeWidgetItem* y = ChildNamed(two, "y");
        // Expanding the vanished "x" removes just its item. "y" keeps the very same item object,
        // so the parent is not rebuilt.
        x->setExpanded(true);
        QCOMPARE(ChildNames(two), QStringList{"y"});
        QVERIFY(ShowsExpander(two)); // y is still there
        QCOMPARE(ChildNamed(two, "y"), y);
    }

    void historyKeepsTwentyOneBackSteps()
    {
        QStringList names;
        for (int i = 0; i < 26; ++i) {
            // Two-digit names, f00 to f25, make the sort order match the numbering.
            names << QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        }
        MakeDirs(names);
        m_pTree->Refresh();
        QVERIFY(Select(P(names[0])));
        // The count before the loop may already be above zero because of the refresh and the first
        // selection. It is only checked against the cap.
        const int before = m_pTree->BackCount();
        for (int i = 1; i <= 25; ++i) { // 25 selection changes
            QVERIFY(Select(P(names[i])));
        }
        QVERIFY(before <= 21);
        // 25 changes go past the cap of 21, so the oldest entries are dropped and the back list
        // holds f04 to f24.
        QCOMPARE(m_pTree->BackCount(), 21);
        for (int step = 0; step < 21; ++step) {
            QVERIFY2(m_pTree->GoBack(), qPrintable(QString::number(step)));
        }
        QVERIFY(!m_pTree->CanGoBack());
        QVERIFY(!m_pTree->GoBack());
        // 21 steps back from f25 end at f25 minus 21, which is f04. The dropped entries f00 to f03
        // cannot be reached.
        QCOMPARE(m_pTree->GetSelectedPath(), P(names[4]));
        // Each step back moved one entry onto the forward list, so it holds 21.
        QCOMPARE(m_pTree->ForwardCount(), 21);
        QVERIFY(m_pTree->GoForward());
        QCOMPARE(m_pTree->GetSelectedPath(), P(names[5]));
        // Going forward from f04 to f05 leaves exactly one back entry, f04.
        QCOMPARE(m_pTree->BackCount(), 1);
    }

    void historySkipsDeletedFolders()
    {
        MakeDirs({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        m_pTree->Refresh();
        QVERIFY(Select(P("a")));
        QVERIFY(Select(P("b")));
        QVERIFY(Select(P("c")));
        QVERIFY(QDir(P("b")).removeRecursively());
        // The history holds a, b, c. A single step back from c skips the deleted b and lands on a.
        QVERIFY(m_pTree->GoBack());
        QCOMPARE(m_pTree->GetSelectedPath(), P("a"));
        // Entries survive a refresh: they hold paths, not items.
        m_pTree->Refresh();
        QCOMPARE(m_pTree->GetSelectedPath(), P("a"));
        // Forward from a likewise skips b and reaches c.
        QVERIFY(m_pTree->GoForward());
        QCOMPARE(m_pTree->GetSelectedPath(), P("c"));
    }

    void selectPath_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("complete");
        // Both "Music" and "music" exist on a case-sensitive disk, and the exact spelling is
        // chosen.
        QTest::newRow("exact case wins") << QStringList{"Music/x", "music/y"} << "music/y"
                                         << "music/y" << true;
        // With no exact match the walk accepts a name that differs only in case. The trailing
        // slash is ignored.
        QTest::newRow("other case when no exact name") << QStringList{"Music/Rock"} << "music/rock/"
                                                       << "Music/Rock" << true;
        // The walk returns false yet leaves the selection on "a", the deepest folder it reached.
        QTest::newRow("stops at the deepest folder found") << QStringList{"a/b"} << "a/missing/c"
                                                           << "a" << false;
        // The selected path keeps the link's name rather than the folder it points to.
        QTest::newRow("through a link") << QStringList{"real/inner"} << "link/inner"
                                        << "link/inner" << true;
    }

    void selectPath()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, path);
        QFETCH(QString, selected);
        QFETCH(bool, complete);
        MakeDirs(folders);
        // The link is made for every row. In rows without "real" it dangles and plays no part.
        QVERIFY(QFile::link(P("real"), P("link")));
        m_pTree->Refresh();
        QCOMPARE(m_pTree->SelectPath(P(path), false), complete);
        QCOMPARE(m_pTree->GetSelectedPath(), P(selected));
        // Walked from the home item.
        QTreeWidgetItem* top = m_pTree->GetSelectedItem();
        // Climbs until it reaches the profile item or runs out of parents. A path inside the home
        // must be reached through the profile item, not through Computer.
        while (top->parent() && top != m_pTree->ProfileItem()) {
            top = top->parent();
        }
        QCOMPARE(top, m_pTree->ProfileItem());
    }

    void selectPathOutsideHomeGoesThroughComputer()
    {
        const QString outside = QFileInfo(m_strHome).path(); // the temporary folder holding the home
        m_pTree->Refresh();
        // The argument is true here, and the check after it expects the reached item to be
        // expanded.
        QVERIFY(m_pTree->SelectPath(outside, true));
        QCOMPARE(m_pTree->GetSelectedPath(), outside);
        QVERIFY(m_pTree->GetSelectedItem()->isExpanded());
        QTreeWidgetItem* at = m_pTree->GetSelectedItem();
        // Climbs to the item just under Computer, which must be a drive. So a path outside the
        // home is walked from a drive root.
        while (at->parent() && at->parent() != m_pTree->ComputerItem()) {
            at = at->parent();
        }
        QCOMPARE(at->parent(), m_pTree->ComputerItem());
        QCOMPARE(CFileTreeCtrl::ItemInfo(at)->m_nType, quint8(TREE_ITEM_DRIVE));
    }

    void createFolderTwiceThenName()
    {
        m_pTree->Refresh();
        QTreeWidgetItem* folder = Select(m_strCase);
        QVERIFY(folder);
        // The default name is "New Folder". The item is created, selected and opened for editing
        // at once.
        QVERIFY(m_pTree->CreateFolder(folder));
        QVERIFY(QFileInfo(P("New Folder")).isDir());
        QCOMPARE(m_pTree->GetSelectedPath(), P("New Folder"));
        QVERIFY(Editor()); // the user can type the name at once
        // Escape cancels the edit, so the folder keeps its default name on disk.
        QTest::keyClick(Editor(), Qt::Key_Escape);
        QTRY_VERIFY(!Editor());

        QVERIFY(m_pTree->CreateFolder(folder));
        QVERIFY(QFileInfo(P("New Folder (2)")).isDir());
        QCOMPARE(m_pTree->GetSelectedPath(), P("New Folder (2)"));
        // The second folder is named "(2)" because "New Folder" is taken. Both sit under the
        // parent in sort order.
        QCOMPARE(ChildNames(folder), (QStringList{"New Folder", "New Folder (2)"}));
        CommitEdit(QStringLiteral("Named"));
        QVERIFY(QFileInfo(P("Named")).isDir());
        QVERIFY(!QFileInfo::exists(P("New Folder (2)")));
        // Committing renames the folder on disk and updates both the label and the stored path.
        QCOMPARE(m_pTree->GetSelectedItem()->text(0), QStringLiteral("Named"));
        QCOMPARE(m_pTree->GetSelectedPath(), P("Named"));
    }

    void proposedNameSkipsTakenNames()
    {
        QVERIFY(QFile::link(P("nowhere"), P("New Folder"))); // a dangling link still takes the name
        // A plain file takes a name too, so the next free name is "(3)".
        WriteFile(P(QStringLiteral("New Folder (2)")));
        m_pTree->Refresh();
        QTreeWidgetItem* folder = Select(m_strCase);
        QVERIFY(folder);
        QVERIFY(m_pTree->CreateFolder(folder));
        QVERIFY(QFileInfo(P("New Folder (3)")).isDir());
        QCOMPARE(m_pTree->GetSelectedPath(), P("New Folder (3)"));
        // Choosing a name leaves the taken link in place.
        QVERIFY(QFileInfo(P("New Folder")).isSymLink());
    }

    void createFolderRefusesBadNames()
    {
        m_pTree->Refresh();
        QTreeWidgetItem* folder = Select(m_strCase);
        QVERIFY(folder);
        const int shown = MessageBox::ShownCount();
        MessageBox::SetNextAnswer(MessageBox::kOk);
        // "../escape" contains a separator and would land outside the parent. It is refused, one
        // message box is shown, and nothing is created next to the case folder.
        QVERIFY(!m_pTree->CreateFolder(folder, QStringLiteral("../escape")));
        QCOMPARE(MessageBox::ShownCount(), shown + 1);
        QVERIFY(!QFileInfo::exists(m_strHome + QStringLiteral("/escape")));
        // Computer and Network are not folders, so creating under them is refused. The message
        // count is not checked for these calls.
        QVERIFY(!m_pTree->CreateFolder(m_pTree->ComputerItem()));
        QVERIFY(!m_pTree->CreateFolder(m_pTree->NetworkItem()));
    }

    // Rename, delete and folder creation are off in a new tree; the main
    // window switches them on. Off, the command does nothing to the disk.
    void commandsFollowTheirOption_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("option"); // -1: left at its default
        QTest::addColumn<bool>("done");
        for (const char* command : {"rename", "delete", "create folder"}) {
            // Three commands times three settings gives nine rows. Only the row that switches the
            // command on expects it to act.
            QTest::addRow("%s by default", command) << QString::fromLatin1(command) << -1 << false;
            QTest::addRow("%s switched off", command) << QString::fromLatin1(command) << 0 << false;
            QTest::addRow("%s switched on", command) << QString::fromLatin1(command) << 1 << true;
        }
    }

    void commandsFollowTheirOption()
    {
        QFETCH(QString, command);
        QFETCH(int, option);
        QFETCH(bool, done);
        MakeDirs({QStringLiteral("target")});
        // A bare tree instead of MakeTree's, since MakeTree switches all three commands on.
        m_pTree = std::make_unique<CFileTreeCtrl>();
        m_pTree->show();
        if (option >= 0) {
            if (command == QLatin1String("rename")) {
                m_pTree->SetAllowRename(option == 1);
            } else if (command == QLatin1String("delete")) {
                m_pTree->SetAllowDelete(option == 1);
            } else {
                m_pTree->SetAllowCreateFolder(option == 1);
            }
        }
        m_pTree->SetSystemImageList();
        QTreeWidgetItem* target = Select(P("target"));
        QVERIFY(target);
        if (command == QLatin1String("rename")) {
            QCOMPARE(m_pTree->RenameItem(target), done);
            QCOMPARE(Editor() != nullptr, done);
            // F2 is the keyboard route to rename and must agree with RenameItem. When rename is
            // on, an editor is already open and stays open.
            QTest::keyClick(m_pTree.get(), Qt::Key_F2);
            QCOMPARE(Editor() != nullptr, done);
        } else if (command == QLatin1String("delete")) {
            QCOMPARE(m_pTree->RemoveFromDisk(target, Qt::NoModifier), done);
            QCOMPARE(QFileInfo::exists(P("target")), !done);
            // The trash follows the freedesktop layout, with files/ and info/ under the data
            // location. Its entries are removed so the next row starts clean.
            const QDir trash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/Trash"));
            QDir(trash.filePath(QStringLiteral("files/target"))).removeRecursively();
            QFile::remove(trash.filePath(QStringLiteral("info/target.trashinfo")));
        } else {
            QCOMPARE(m_pTree->CreateFolder(target, QStringLiteral("made")), done);
            QCOMPARE(QFileInfo(P("target/made")).isDir(), done);
        }
    }

    // Until the image list is installed the tree is empty; installing it
    // fills the tree, with icons.
    void imageListFillsTheTree()
    {
        m_pTree = std::make_unique<CFileTreeCtrl>();
        // No items exist before the image list is installed.
        QCOMPARE(m_pTree->topLevelItemCount(), 0);
        m_pTree->SetSystemImageList();
        QVERIFY(m_pTree->DesktopItem());
        QVERIFY(!m_pTree->DesktopItem()->icon(0).isNull());
        QVERIFY(!m_pTree->ComputerItem()->icon(0).isNull());
    }

    void renameRefusedKeepsLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("an existing folder") << "taken";
        QTest::newRow("an existing empty folder") << "emptytaken";
        QTest::newRow("an existing file") << "file.txt";
        QTest::newRow("a slash") << "a/b";
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
    }

    void renameRefusedKeepsLabel()
    {
        QFETCH(QString, text);
        // "taken" holds a file and "emptytaken" is empty. Refusing both shows the rename will not
        // replace even an empty folder, which a plain rename(2) would do.
        MakeDirs({QStringLiteral("mine/inner"), QStringLiteral("taken"), QStringLiteral("emptytaken")});
        WriteFile(P(QStringLiteral("taken/keep.txt")), "kept");
        WriteFile(P(QStringLiteral("file.txt")), "kept");
        m_pTree->Refresh();
        QTreeWidgetItem* mine = Select(P("mine"));
        QVERIFY(mine);
        const int shown = MessageBox::ShownCount();
        // This answer closes the expected error box without waiting for a user.
        MessageBox::SetNextAnswer(MessageBox::kOk);
        QVERIFY(m_pTree->RenameItem(mine));
        CommitEdit(text);
        // Each refused name shows exactly one message box.
        QCOMPARE(MessageBox::ShownCount(), shown + 1);
        QCOMPARE(mine->text(0), QStringLiteral("mine"));
        QCOMPARE(CFileTreeCtrl::ItemInfo(mine)->m_strPath, P("mine"));
        QVERIFY(QFileInfo(P("mine/inner")).isDir());
        QVERIFY(QFileInfo(P("emptytaken")).isDir());
        QFile kept(P("taken/keep.txt"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));
        // 4 is the length of "kept", so the file was not overwritten.
        QCOMPARE(QFileInfo(P("file.txt")).size(), 4);
    }

    void renameUpdatesPathsBelow()
    {
        MakeDirs({QStringLiteral("old/sub/deeper")});
        m_pTree->Refresh();
        QTreeWidgetItem* old = Select(P("old"));
        QVERIFY(old);
        old->setExpanded(true);
        QTreeWidgetItem* sub = ChildNamed(old, "sub");
        QVERIFY(m_pTree->RenameItem(old));
        CommitEdit(QStringLiteral("new"));
        // The stored path is rewritten on the renamed item and on each loaded item below it, so
        // "old/sub" becomes "new/sub".
        QCOMPARE(CFileTreeCtrl::ItemInfo(old)->m_strPath, P("new"));
        QCOMPARE(CFileTreeCtrl::ItemInfo(sub)->m_strPath, P("new/sub"));
        // Selecting drops items whose folder is gone (see vanishedFolders). Getting the new path
        // back proves the child's rewritten path is valid on disk.
        m_pTree->setCurrentItem(sub); // still exists under its new path
        QCOMPARE(m_pTree->GetSelectedPath(), P("new/sub"));
    }

    void mountedVolumesAreNotRenamedOrDeleted()
    {
        MakeDirs({QStringLiteral("holder/volume/data")});
        // The fields follow the mountinfo format: mount id, parent id, device, root, mount point,
        // options, separator, file system type, source and super options. The mount point is a
        // folder inside "holder".
        FakeMounts(
            {QStringLiteral("9999 1 8:99 / %1 rw,relatime - ext4 /dev/sdz1 rw").arg(P("holder/volume"))});
        m_pTree->Refresh();
        QTreeWidgetItem* holder = Select(P("holder"));
        QVERIFY(holder);
        MessageBox::SetNextAnswer(MessageBox::kOk);
        // "holder" is not itself a mount point. It is refused because it contains one.
        QVERIFY(!m_pTree->RenameItem(holder));
        QVERIFY(MessageBox::LastText().contains("mounted volume"));
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
            // Two answers are queued, so neither an error box nor a confirmation waits for input.
            // The queue is cleared after each pass so no answer leaks into the next.
            MessageBox::SetNextAnswer(MessageBox::kOk);
            MessageBox::SetNextAnswer(MessageBox::kYes);
            QVERIFY(!m_pTree->RemoveFromDisk(holder, modifiers));
            QVERIFY(MessageBox::LastText().contains("mounted volume"));
            MessageBox::ClearNextAnswers();
        }
        QVERIFY(QFileInfo(P("holder/volume/data")).isDir());
    }

    void removeFromDisk_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<bool>("inTrash");
        // An answer of 0 means none is queued, because a plain Del asks nothing.
        QTest::newRow("Del moves to the trash") << false << 0 << true << true;
        QTest::newRow("Shift+Del confirmed deletes for good")
            << true << int(MessageBox::kYes) << true << false;
        QTest::newRow("Shift+Del declined keeps it") << true << int(MessageBox::kNo) << false << false;
    }

    void removeFromDisk()
    {
        QFETCH(bool, shift);
        QFETCH(int, answer);
        QFETCH(bool, gone);
        QFETCH(bool, inTrash);
        MakeDirs({QStringLiteral("a"), QStringLiteral("victim/inside"), QStringLiteral("z")});
        // The place the trash puts "victim". It is removed first, so a copy from an earlier run
        // cannot make the check pass.
        const QString trashed = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                    .filePath(QStringLiteral("Trash/files/victim"));
        QDir(trashed).removeRecursively();
        m_pTree->Refresh();
        QVERIFY(Select(P("victim")));
        const int shown = MessageBox::ShownCount();
        if (answer != 0) {
            MessageBox::SetNextAnswer(answer);
        }
        // The delete is driven by a key press, so the key handling and the modifier test are
        // exercised too.
        QTest::keyClick(m_pTree.get(), Qt::Key_Delete, shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(MessageBox::ShownCount(), shown + (shift ? 1 : 0)); // only the permanent delete asks
        QCOMPARE(!QFileInfo::exists(P("victim")), gone);
        QCOMPARE(QFileInfo(trashed + QStringLiteral("/inside")).isDir(), inTrash);
        // The info file is a sibling of files/ inside the trash, reached by going up from files/.
        QFile info(QFileInfo(trashed).path() + QStringLiteral("/../info/victim.trashinfo"));
        QCOMPARE(info.exists(), inTrash);
        if (inTrash) {
            QVERIFY(info.open(QIODevice::ReadOnly));
            QVERIFY(
                info.readAll().startsWith("[Trash Info]\nPath=" + QUrl::toPercentEncoding(P("victim"), "/")));
            info.close();
            info.remove();
        }
        // The previous sibling is selected next.
        QCOMPARE(m_pTree->GetSelectedPath(), gone ? P("a") : P("victim"));
        QDir(trashed).removeRecursively();
    }

    void failedTrashDeletesNothing()
    {
        MakeDirs({QStringLiteral("kept/inside")});
        // A trash that cannot be made: a file where its folder would be.
        const QString trash =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
        // Anything already in the trash location is removed first, so the file written next is
        // what stands in the way.
        QDir(trash).removeRecursively();
        WriteFile(trash);
        m_pTree->Refresh();
        QTreeWidgetItem* kept = Select(P("kept"));
        QVERIFY(kept);
        MessageBox::SetNextAnswer(MessageBox::kOk);
        const bool removed = m_pTree->RemoveFromDisk(kept, Qt::NoModifier);
        // The blocking file is removed before the checks, so a failing check cannot leave the
        // trash unusable for later tests.
        QFile::remove(trash);
        QVERIFY(!removed);
        QVERIFY(MessageBox::LastText().contains("trash"));
        QVERIFY(QFileInfo(P("kept/inside")).isDir());
        // A refused delete leaves the selection where it was.
        QCOMPARE(m_pTree->GetSelectedPath(), P("kept"));
    }

    void permanentDeleteRemovesLinksNotTargets()
    {
        MakeDirs({QStringLiteral("victim/sub"), QStringLiteral("outside")});
        WriteFile(P(QStringLiteral("outside/precious.txt")));
        // One link to a folder and one link to a file, both pointing outside "victim". A permanent
        // delete must remove the links and leave their targets alone.
        QVERIFY(QFile::link(P("outside"), P("victim/sub/link")));
        QVERIFY(QFile::link(P("outside/precious.txt"), P("victim/filelink")));
        m_pTree->Refresh();
        QTreeWidgetItem* victim = Select(P("victim"));
        QVERIFY(victim);
        MessageBox::SetNextAnswer(MessageBox::kYes);
        QVERIFY(m_pTree->RemoveFromDisk(victim, Qt::ShiftModifier));
        QVERIFY(!QFileInfo::exists(P("victim")));
        QVERIFY(QFileInfo(P("outside/precious.txt")).isFile());
    }

    void expandAllStopsAtLinkLoops()
    {
        MakeDirs({QStringLiteral("top/a/b/c"), QStringLiteral("top/d")});
        // "loop" leads back to "top", so a walk that followed it would never end.
        QVERIFY(QFile::link(P("top"), P("top/a/b/loop")));
        m_pTree->Refresh();
        QTreeWidgetItem* top = Select(P("top"));
        QVERIFY(top);
        // ExpandAll returns true when it finished. It expands every level it reads.
        QVERIFY(m_pTree->ExpandAll(top));
        QTreeWidgetItem* a = ChildNamed(top, "a");
        QTreeWidgetItem* b = ChildNamed(a, "b");
        QVERIFY(top->isExpanded() && a->isExpanded() && b->isExpanded());
        QTreeWidgetItem* loop = ChildNamed(b, "loop");
        QVERIFY(loop);
        QVERIFY(!loop->isExpanded()); // the folder it leads to was entered already
        QCOMPARE(loop->childCount(), 0);
    }

    void expandAllStopsOnEscape()
    {
        QStringList folders;
        // 200 folders, each with a subfolder, give ExpandAll enough work for the queued Escape to
        // be seen before it ends.
        for (int i = 0; i < 200; ++i) {
            folders << QStringLiteral("wide/f%1/g").arg(i);
        }
        MakeDirs(folders);
        m_pTree->Refresh();
        QTreeWidgetItem* wide = Select(P("wide"));
        QVERIFY(wide);
        // postEvent only queues the key press, so the tree sees it only while ExpandAll processes
        // events during its walk.
        QCoreApplication::postEvent(m_pTree.get(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        // Stopped by Escape, ExpandAll returns false, and fewer than all 200 children end up
        // expanded.
        QVERIFY(!m_pTree->ExpandAll(wide));
        int expanded = 0;
        for (int i = 0; i < wide->childCount(); ++i) {
            expanded += wide->child(i)->isExpanded() ? 1 : 0;
        }
        QVERIFY2(expanded < 200, qPrintable(QString::number(expanded)));
        // Input reaches the tree again afterwards.
        QVERIFY(m_pTree->ExpandAll(wide));
    }

    void compressedFoldersInColour()
    {
        MakeDirs({QStringLiteral("packed"), QStringLiteral("plain")});
        const int fd = ::open(QFile::encodeName(P("packed")).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        int flags = 0;
        // The comma operator first sets the bit in flags, then yields the second ioctl's success.
        // So set is true only if both the read and the write succeed.
        const bool set = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags |= FS_COMPR_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        ::close(fd);
        struct statx stx;
        // The test skips unless statx both knows the compressed attribute and reports it set, so a
        // file system that accepts the flag but does not report it is skipped too.
        if (!set || ::statx(AT_FDCWD, QFile::encodeName(P("packed")).constData(), 0, 0, &stx) != 0 ||
            !(stx.stx_attributes_mask & STATX_ATTR_COMPRESSED) ||
            !(stx.stx_attributes & STATX_ATTR_COMPRESSED)) {
            QSKIP("the test file system does not mark folders as compressed");
        }
        m_pTree->Refresh();
        QTreeWidgetItem* packed = Select(P("packed"));
        QTreeWidgetItem* plain = Select(P("plain"));
        QVERIFY(packed && plain);
        // By default a compressed folder's text is blue and a plain one has no colour.
        QCOMPARE(m_pTree->ItemTextColour(packed), std::optional<QColor>(QColor(0, 0, 255)));
        QCOMPARE(m_pTree->ItemTextColour(plain), std::nullopt);
        // Passing false turns the colouring off, so even the compressed folder has no colour.
        m_pTree->SetCompressedColour(QColor(0, 0, 255), false);
        QCOMPARE(m_pTree->ItemTextColour(packed), std::nullopt);
        // Drive roots are never coloured.
        m_pTree->ComputerItem()->setExpanded(true);
        // The first child under Computer is a drive (see rootLayout), and drives get no colour.
        QCOMPARE(m_pTree->ItemTextColour(m_pTree->ComputerItem()->child(0)), std::nullopt);
    }

    void slowVolumesAreReadOnAWorker()
    {
        MakeDirs({QStringLiteral("nfs/shared/deep"), QStringLiteral("disc")});
        // One network file system and one read-only disc file system, both mounted on folders in
        // the case folder. The nfs line's source, "server:/export", becomes the name shown under
        // Network.
        FakeMounts({QStringLiteral("9998 1 0:999 / %1 rw,relatime - nfs4 server:/export rw").arg(P("nfs")),
                    QStringLiteral("9997 1 11:0 / %1 ro,relatime - iso9660 /dev/sr0 ro").arg(P("disc"))});
        m_pTree->Refresh();
        QTreeWidgetItem* folder = Select(m_strCase);
        QVERIFY(folder);
        folder->setExpanded(true);
        QTreeWidgetItem* nfs = ChildNamed(folder, "nfs");
        QVERIFY(nfs);
        // The slow flag is set on the item itself, so it follows the item into its children.
        QVERIFY(CFileTreeCtrl::ItemInfo(nfs)->m_bSlow);
        QVERIFY(ShowsExpander(nfs));
        nfs->setExpanded(true);
        QCOMPARE(nfs->childCount(), 0); // not read on the UI thread
        // QTRY_COMPARE keeps processing events until the worker's result has been added to the
        // tree.
        QTRY_COMPARE(ChildNames(nfs), QStringList{"shared"});
        QVERIFY(CFileTreeCtrl::ItemInfo(nfs->child(0))->m_bSlow);
        QVERIFY(ShowsExpander(nfs->child(0))); // set without a test

        // An empty disc keeps its expand button until it was read, then loses it.
        QTreeWidgetItem* disc = ChildNamed(folder, "disc");
        QVERIFY(disc && ShowsExpander(disc));
        disc->setExpanded(true);
        // "disc" has no subfolders. After the worker's read its button goes, and the item is not
        // left expanded.
        QTRY_VERIFY(!ShowsExpander(disc));
        QVERIFY(!disc->isExpanded());

        // The Network lists the volume by its remote name, at its mount point.
        QTreeWidgetItem* network = m_pTree->NetworkItem();
        network->setExpanded(true);
        QTreeWidgetItem* share = ChildNamed(network, "server:/export");
        QVERIFY(share);
        // The share's item is named after the remote source but holds the mount point as its path.
        QCOMPARE(CFileTreeCtrl::ItemInfo(share)->m_strPath, P("nfs"));
        QVERIFY(CFileTreeCtrl::ItemInfo(share)->m_pNetResource);

        // Walking to a path inside reads each slow level within a time limit.
        folder->setExpanded(false);
        QVERIFY(m_pTree->SelectPath(P("nfs/shared/deep"), false));
        QCOMPARE(m_pTree->GetSelectedPath(), P("nfs/shared/deep"));
        // Confirms that the static check finds this folder within the given limit.
        QVERIFY(CFileTreeCtrl::IsFolderWithin(P("nfs/shared"), 2000));
    }

    void namesThatAreNotUtf8()
    {
        const QByteArray folder = QFile::encodeName(m_strCase);
        // The two folder names are different bytes but can decode to the same text. The tree must
        // still tell them apart.
        QVERIFY(::mkdir((folder + "/bad\xff").constData(), 0755) == 0);
        QVERIFY(::mkdir((folder + "/bad\xef\xbf\xbd").constData(), 0755) == 0); // "bad" + U+FFFD, valid
        QVERIFY(::mkdir((folder + "/bad\xef\xbf\xbd/inner").constData(), 0755) == 0);
        m_pTree->Refresh();
        QTreeWidgetItem* item = Select(m_strCase);
        QVERIFY(item);
        item->setExpanded(true);
        // Both folders are listed.
        QCOMPARE(item->childCount(), 2);
        const QString replacement = QStringLiteral("bad") + QChar(0xFFFD);
        // The walk by decoded name reaches the folder whose name really is that text, down to its
        // "inner" subfolder.
        QVERIFY(m_pTree->SelectPath(m_strCase + QLatin1Char('/') + replacement + QStringLiteral("/inner"),
                                    false));
        QCOMPARE(m_pTree->GetSelectedPath(),
                 m_strCase + QLatin1Char('/') + replacement + QStringLiteral("/inner"));
        QTreeWidgetItem* unusable = nullptr;
        for (int i = 0; i < item->childCount(); ++i) {
            // The other folder is marked unusable and keeps an empty path, so it can never be
            // mistaken for the valid one.
            if (CFileTreeCtrl::ItemInfo(item->child(i))->m_bUnusable) {
                unusable = item->child(i);
            }
        }
        QVERIFY(unusable);
        QVERIFY(CFileTreeCtrl::ItemInfo(unusable)->m_strPath.isEmpty());
        m_pTree->setCurrentItem(unusable);
        // Selecting the unusable item is refused, and the three commands all refuse it too. The
        // check at the end confirms the valid folder was not touched by any of them.
        QVERIFY(m_pTree->GetSelectedItem() != unusable);
        QVERIFY(!m_pTree->RenameItem(unusable));
        QVERIFY(!m_pTree->RemoveFromDisk(unusable, Qt::NoModifier));
        QVERIFY(!m_pTree->CreateFolder(unusable));
        QVERIFY(QFileInfo::exists(QFile::decodeName(folder + "/bad\xef\xbf\xbd")));
    }

    void refreshKeepsSelectionAndExpansion()
    {
        MakeDirs({QStringLiteral("a/a1/a2"), QStringLiteral("b/b1")});
        m_pTree->Refresh();
        QTreeWidgetItem* b = Select(P("b"));
        QVERIFY(b);
        b->setExpanded(true);
        // Both "b" and "a/a1" are left expanded, so the refresh must bring back expansion in two
        // branches.
        QVERIFY(Select(P("a/a1")));
        m_pTree->GetSelectedItem()->setExpanded(true);
        const int back = m_pTree->BackCount();
        m_pTree->Refresh();
        QCOMPARE(m_pTree->GetSelectedPath(), P("a/a1"));
        QVERIFY(m_pTree->GetSelectedItem()->isExpanded());
        QCOMPARE(ChildNames(m_pTree->GetSelectedItem()), QStringList{"a2"});
        // Two levels up from "a/a1" is the case folder, which must also come back expanded.
        QVERIFY(m_pTree->GetSelectedItem()->parent()->parent()->isExpanded());
        QTreeWidgetItem* bAgain = ChildNamed(m_pTree->GetSelectedItem()->parent()->parent(), "b");
        QVERIFY(bAgain && bAgain->isExpanded());
        // Reselecting after a refresh adds no history entries.
        QCOMPARE(m_pTree->BackCount(), back);
    }

    void keysAndRightClick()
    {
        MakeDirs({QStringLiteral("p/q")});
        m_pTree->Refresh();
        QVERIFY(Select(P("p/q")));
        // Backspace moves to the parent. Alt+Left then goes back to "p/q", and Alt+Right goes
        // forward to "p" again.
        QTest::keyClick(m_pTree.get(), Qt::Key_Backspace);
        QCOMPARE(m_pTree->GetSelectedPath(), P("p"));
        QTest::keyClick(m_pTree.get(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(m_pTree->GetSelectedPath(), P("p/q"));
        QTest::keyClick(m_pTree.get(), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(m_pTree->GetSelectedPath(), P("p"));
        QTest::keyClick(m_pTree.get(), Qt::Key_F2);
        QVERIFY(Editor());
        QTest::keyClick(Editor(), Qt::Key_Escape);
        QTRY_VERIFY(!Editor());
        QCOMPARE(m_pTree->GetSelectedItem()->text(0), QStringLiteral("p"));

        QSignalSpy rightClicks(m_pTree.get(), &CFileTreeCtrl::RightClicked);
        // Neither Shift+F10 nor a keyboard context-menu event emits RightClicked.
        QTest::keyClick(m_pTree.get(), Qt::Key_F10, Qt::ShiftModifier);
        QContextMenuEvent fromKeyboard(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                       m_pTree->viewport()->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(m_pTree->viewport(), &fromKeyboard);
        QCOMPARE(rightClicks.count(), 0);
        QTreeWidgetItem* q = ChildNamed(m_pTree->GetSelectedItem(), "q");
        QVERIFY(q);
        const QPoint at = m_pTree->visualItemRect(q).center();
        // A mouse context menu over "q" emits RightClicked once and selects "q".
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, m_pTree->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(m_pTree->viewport(), &click);
        QCOMPARE(rightClicks.count(), 1);
        QCOMPARE(m_pTree->GetSelectedPath(), P("p/q"));
    }

    void selectedPathFromAWorker()
    {
        MakeDirs({QStringLiteral("chosen")});
        m_pTree->Refresh();
        QVERIFY(Select(P("chosen")));
        std::atomic<bool> done{false};
        QString seen;
        // GetSelectedPath is called off the GUI thread. The release store and acquire load make
        // "seen" visible to the test thread once "done" reads true.
        std::thread worker([&] {
            seen = m_pTree->GetSelectedPath();
            done.store(true, std::memory_order_release);
        });
        // The GUI thread keeps processing events while it waits for the worker.
        QTRY_VERIFY(done.load(std::memory_order_acquire));
        worker.join();
        QCOMPARE(seen, P("chosen"));
    }
};

TARNWICK_TEST_GUI_MAIN(TestFileTree)
#include "tst_filetree.moc"
