// The main window's status bar: pane geometry at a quarter and a half, the
// fixed height, pane 0's tooltip, texts kept inside their frames, and no
// size grip beside the resizable dialog's own.
#include "CResizeDlg.h"
#include "MainStatusBar.h"
#include "TestGuiMain.h"

#include <QHelpEvent>
#include <QImage>
#include <QSizeGrip>
#include <QToolTip>

namespace {

// A window holding the bar along its bottom edge, as the main window places
// it.
struct BarFixture
{
    QWidget window;
    MainStatusBar* bar = new MainStatusBar(&window);

    explicit BarFixture(int nWidth = 800)
    {
        window.resize(nWidth, 300);
        bar->setGeometry(0, 300 - MainStatusBar::kHeight, nWidth, MainStatusBar::kHeight);
        window.show();
    }

    QImage PaneImage(int nPane) { return bar->grab(bar->PaneRect(nPane)).toImage(); }
};

} // namespace

class TestMainStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void paneGeometry_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QList<int>>("lefts");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("800") << 800 << false << QList<int>{0, 200, 400} << QList<int>{200, 200, 400};
        QTest::newRow("1001") << 1001 << false << QList<int>{0, 250, 500} << QList<int>{250, 250, 501};
        QTest::newRow("1003") << 1003 << false << QList<int>{0, 250, 501} << QList<int>{250, 251, 502};
        QTest::newRow("3") << 3 << false << QList<int>{0, 0, 1} << QList<int>{0, 1, 2};
        QTest::newRow("1001, right to left")
            << 1001 << true << QList<int>{751, 501, 0} << QList<int>{250, 250, 501};
    }

    // The panes end at floor(w/4) and floor(w/2), the third takes the rest,
    // each the bar's full height, after every resize.
    void paneGeometry()
    {
        QFETCH(int, width);
        QFETCH(bool, rightToLeft);
        QFETCH(QList<int>, lefts);
        QFETCH(QList<int>, widths);

        BarFixture f(1280);
        if (rightToLeft) {
            f.bar->setLayoutDirection(Qt::RightToLeft);
        }
        // Taller than the bar: the bar stays 25 pixels high.
        f.bar->setGeometry(0, 0, width, 40);
        QCOMPARE(f.bar->size(), QSize(width, MainStatusBar::kHeight));
        for (int nPane = 0; nPane < MainStatusBar::kPaneCount; ++nPane) {
            QCOMPARE(f.bar->PaneRect(nPane), QRect(lefts[nPane], 0, widths[nPane], MainStatusBar::kHeight));
        }
        QCOMPARE(f.bar->PaneRect(3), QRect());
    }

    // Pane 0's text is its tooltip, shown on hover; the other panes have none.
    void paneZeroToolTip()
    {
        BarFixture f;
        const QString text = QStringLiteral("3 file(s)   4.05 MB   01:02:00");
        f.bar->SetPaneText(0, text);
        f.bar->SetPaneText(1, QStringLiteral("No file selected"));
        f.bar->SetPaneText(2, QStringLiteral("MP3, 44100 Hz"));
        QCOMPARE(f.bar->PaneText(0), text);
        QCOMPARE(f.bar->PaneToolTip(0), text);
        QCOMPARE(f.bar->PaneText(1), QStringLiteral("No file selected"));
        QVERIFY(f.bar->PaneToolTip(1).isEmpty());
        QVERIFY(f.bar->PaneToolTip(2).isEmpty());

        const QPoint local = f.bar->PaneRect(0).center();
        QWidget* pane = f.bar->childAt(local);
        QVERIFY(pane);
        QHelpEvent hover(QEvent::ToolTip, pane->mapFrom(f.bar, local), f.bar->mapToGlobal(local));
        QApplication::sendEvent(pane, &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), text);
        QToolTip::hideText();

        // A later text replaces the tooltip too; an unknown pane is ignored.
        f.bar->SetPaneText(0, QStringLiteral("No file"));
        f.bar->SetPaneText(7, QStringLiteral("x"));
        QCOMPARE(f.bar->PaneToolTip(0), QStringLiteral("No file"));
        QVERIFY(f.bar->PaneText(7).isEmpty());
    }

    // A pane draws its text; a text far too long for its pane ends before
    // the pane's frame and the gap to the next pane.
    void textStaysInsideTheFrame()
    {
        BarFixture f(400);
        const QImage blank = f.PaneImage(1);
        f.bar->SetPaneText(1, QStringLiteral("No file selected"));
        QVERIFY(f.PaneImage(1) != blank);

        const QRect pane = f.bar->PaneRect(0);
        const QRect rightEdge(pane.right() - 3, pane.top(), 4, pane.height());
        const QImage edgeBefore = f.bar->grab(rightEdge).toImage();
        const QImage paneBefore = f.PaneImage(0);
        f.bar->SetPaneText(0, QStringLiteral("1000 file(s)   123456789.00 MB   1193046:28:15 ").repeated(4));
        QVERIFY(f.PaneImage(0) != paneBefore);
        QCOMPARE(f.bar->grab(rightEdge).toImage(), edgeBefore);
    }

    // Inside the resizable dialog only the dialog's own grip shows.
    void noSizeGripOfItsOwn()
    {
        CResizeDlg dlg;
        dlg.resize(640, 480);
        auto* bar = new MainStatusBar(&dlg);
        bar->setGeometry(0, 480 - MainStatusBar::kHeight, 640, MainStatusBar::kHeight);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(!bar->isSizeGripEnabled());
        int nShown = 0;
        for (const QSizeGrip* grip : dlg.findChildren<QSizeGrip*>()) {
            nShown += grip->isVisible() ? 1 : 0;
        }
        QCOMPARE(nShown, 1);
        QVERIFY(dlg.Grip().isVisible());
    }
};

TARNWICK_TEST_GUI_MAIN(TestMainStatusBar)
#include "tst_mainstatusbar.moc"
