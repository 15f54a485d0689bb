// The folder tree's Open and Properties go to the desktop shell: which keys
// and clicks ask it, for which path, and when the tree asks nothing. The
// shell's seam answers, so no program runs.
#include "CFileTreeCtrl.h"
#include "DesktopShell.h"
#include "TestGuiMain.h"

#include <QDir>
#include <memory>

Q_DECLARE_METATYPE(DesktopShell::Action)

namespace {

enum class Gesture
{
    Enter,
    AltEnter,
    DoubleClick,
};

} // namespace

Q_DECLARE_METATYPE(Gesture)

class TestFileTreeShell : public QObject
{
    Q_OBJECT

private:
    QString m_strCase;
    std::unique_ptr<CFileTreeCtrl> m_pTree;

    // Builds the absolute path of a folder in the per-test case tree.
    QString P(const QString& relative) const { return m_strCase + QLatin1Char('/') + relative; }

    // Enter and Alt+Enter go through real key events to the tree, while a double click is emitted
    // directly as the signal for column 0 of the item.
    void Perform(Gesture gesture, QTreeWidgetItem* item)
    {
        switch (gesture) {
        case Gesture::Enter:
            QTest::keyClick(m_pTree.get(), Qt::Key_Return);
            break;
        case Gesture::AltEnter:
            QTest::keyClick(m_pTree.get(), Qt::Key_Return, Qt::AltModifier);
            break;
        case Gesture::DoubleClick:
            emit m_pTree->itemDoubleClicked(item, 0);
            break;
        }
    }

private slots:
    // Recreates the case tree for each test: "leaf" has no child folder and "branch" has one.
    // Files are hidden, so only folders show.
    void init()
    {
        m_strCase = QDir::homePath() + QStringLiteral("/case");
        QDir(m_strCase).removeRecursively();
        QVERIFY(QDir().mkpath(P(QStringLiteral("leaf"))));
        QVERIFY(QDir().mkpath(P(QStringLiteral("branch/inner"))));
        m_pTree = std::make_unique<CFileTreeCtrl>();
        m_pTree->resize(400, 600);
        m_pTree->show();
        m_pTree->SetShowFiles(false);
        m_pTree->SetSystemImageList();
        // One answer waits; a request the tree should not make would use it.
        DesktopShell::ClearNextAnswers();
        DesktopShell::SetNextAnswer(DesktopShell::Result::Opened);
    }

    // The tree is destroyed before the answers are cleared, and QTRY_COMPARE then polls until no
    // shell request is still running.
    void cleanup()
    {
        m_pTree.reset();
        DesktopShell::ClearNextAnswers();
        QTRY_COMPARE(DesktopShell::RunningRequests(), 0);
    }

    void commandsAskTheShell_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<DesktopShell::Action>("action");

        const auto open = DesktopShell::Action::Open;
        const auto properties = DesktopShell::Action::ShowProperties;
        QTest::newRow("Enter opens") << "leaf" << Gesture::Enter << true << open;
        QTest::newRow("Alt+Enter shows properties") << "branch" << Gesture::AltEnter << true << properties;
        QTest::newRow("double click opens a folder without children")
            << "leaf" << Gesture::DoubleClick << true << open;
        // A folder with children gets no shell request on a double click, so the queued answer is
        // left unused.
        QTest::newRow("double click on a folder with children")
            << "branch" << Gesture::DoubleClick << false << open;
    }

    void commandsAskTheShell()
    {
        QFETCH(QString, folder);
        QFETCH(Gesture, gesture);
        QFETCH(bool, asked);
        QFETCH(DesktopShell::Action, action);
        QVERIFY(m_pTree->SelectPath(P(folder), false));
        QTreeWidgetItem* item = m_pTree->GetSelectedItem();
        // Counts requests relative to this point, since selecting the folder must not be what is
        // measured.
        const int before = DesktopShell::RequestCount();
        Perform(gesture, item);
        QCOMPARE(DesktopShell::RequestCount(), before + (asked ? 1 : 0));
        // The single answer queued in init is used up exactly when a request goes out, so 0
        // pending means asked and 1 means not asked.
        QCOMPARE(DesktopShell::PendingAnswers(), asked ? 0 : 1);
        if (asked) {
            QCOMPARE(DesktopShell::LastRequest().action, action);
            // The request names exactly one target, the selected folder's absolute path.
            QCOMPARE(DesktopShell::LastRequest().targets, QStringList{P(folder)});
        }
    }

    // The calls answer whether a request went out, not how it ended.
    void resultsOfTheCalls()
    {
        QVERIFY(m_pTree->SelectPath(P(QStringLiteral("leaf")), false));
        QTreeWidgetItem* leaf = m_pTree->GetSelectedItem();
        // A NoApplication answer still makes OpenItem return true, because a request was sent.
        DesktopShell::SetNextAnswer(DesktopShell::Result::NoApplication);
        QVERIFY(m_pTree->OpenItem(leaf));
        QVERIFY(m_pTree->ShowProperties(leaf));
        const int before = DesktopShell::RequestCount();
        // A null item and the Computer item both return false, and neither adds to the request
        // count checked below.
        QVERIFY(!m_pTree->OpenItem(nullptr));
        QVERIFY(!m_pTree->ShowProperties(nullptr));
        QVERIFY(m_pTree->ComputerItem());
        QVERIFY(!m_pTree->OpenItem(m_pTree->ComputerItem()));
        QVERIFY(!m_pTree->ShowProperties(m_pTree->ComputerItem()));
        QCOMPARE(DesktopShell::RequestCount(), before);
    }
};

TARNWICK_TEST_GUI_MAIN(TestFileTreeShell)
#include "tst_filetreeshell.moc"
