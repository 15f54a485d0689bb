// Tests of the processing dialog: when it shows and hides, what Cancel, the
// close box and Esc do during and outside a run, and its texts.
#include "CProcessing.h"
#include "TestGuiMain.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

namespace {

QPushButton* CancelButton(const CProcessing& dialog)
{
    return dialog.findChild<QPushButton*>();
}

} // namespace

class TestProcessing : public QObject
{
    Q_OBJECT

private slots:
    void looksLikeAModelessBusyDialog()
    {
        QMainWindow window;
        CProcessing dialog(&window);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Processing Audio Files..."));
        QCOMPARE(dialog.parentWidget(), &window);
        QVERIFY(!dialog.isModal());
        QVERIFY(!dialog.isVisible());
        auto* bar = dialog.findChild<QProgressBar*>();
        QVERIFY(bar);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 0);
        QCOMPARE(CancelButton(dialog)->text(), QStringLiteral("Cancel"));
    }

    void timerShowsOnlyWhenItFires()
    {
        QMainWindow window;
        CProcessing dialog(&window);
        dialog.SetActive(true);

        dialog.Arm();
        QVERIFY(dialog.IsArmed());
        QCoreApplication::processEvents();
        QVERIFY(!dialog.isVisible());

        dialog.Arm(0);
        QTRY_VERIFY(dialog.isVisible());
        QVERIFY(!dialog.IsArmed());

        dialog.Disarm();
        QVERIFY(!dialog.isVisible());
    }

    // A short run: the run ends before the delay, and the timeout, even one
    // that is already due, never shows the dialog afterwards.
    void disarmedTimerNeverShows()
    {
        QMainWindow window;
        CProcessing dialog(&window);
        dialog.SetActive(true);
        dialog.Arm(0);
        dialog.SetActive(false);
        dialog.Disarm();
        QVERIFY(!dialog.IsArmed());
        QTest::qWait(20);
        QVERIFY(!dialog.isVisible());
    }

    void showNowShowsAtOnceAndStopsTheTimer()
    {
        QMainWindow window;
        CProcessing dialog(&window);
        dialog.SetActive(true);
        dialog.Arm();
        dialog.ShowNow();
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.IsArmed());
        dialog.Disarm();
        QVERIFY(!dialog.isVisible());
    }

    // Every way of cancelling: requests the stop once per run and only while
    // the run is active; the dialog stays until the run ends.
    void cancelWays_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("button") << QStringLiteral("button");
        QTest::newRow("close box") << QStringLiteral("close");
        QTest::newRow("Esc") << QStringLiteral("esc");
    }

    void cancelWays()
    {
        QFETCH(QString, way);
        QMainWindow window;
        CProcessing dialog(&window);
        QSignalSpy cancelled(&dialog, &CProcessing::CancelRequested);
        QSignalSpy finished(&dialog, &QDialog::finished);
        const auto act = [&] {
            if (way == QStringLiteral("button"))
                QTest::mouseClick(CancelButton(dialog), Qt::LeftButton);
            else if (way == QStringLiteral("close"))
                dialog.close();
            else
                QTest::keyClick(&dialog, Qt::Key_Escape);
        };

        dialog.SetActive(true);
        dialog.ShowNow();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        act();
        act();
        QCOMPARE(cancelled.size(), 1);
        QVERIFY(dialog.isVisible());
        QCOMPARE(finished.size(), 0);

        // The next run may be cancelled again.
        dialog.SetActive(true);
        act();
        QCOMPARE(cancelled.size(), 2);
        QVERIFY(dialog.isVisible());

        // A stale request after the run ended does nothing.
        dialog.SetActive(false);
        act();
        QCOMPARE(cancelled.size(), 2);
    }

    void titleShowsThePathAndKeepsItWhole()
    {
        QMainWindow window;
        CProcessing dialog(&window);
        dialog.ShowNow();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const int width = dialog.width();
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("title"));
        QVERIFY(label);

        const QString shortTitle = QStringLiteral("Reading  /music/a.mp3");
        dialog.SetTitle(shortTitle);
        QCOMPARE(dialog.Title(), shortTitle);
        QCOMPARE(label->text(), shortTitle);

        const QString longTitle =
            QStringLiteral("Scanning  /") + QStringLiteral("deep/").repeated(100) + QStringLiteral("end");
        dialog.SetTitle(longTitle);
        QCOMPARE(dialog.Title(), longTitle);
        QVERIFY(label->text().startsWith(QStringLiteral("Scanning  /")));
        QVERIFY(label->text().endsWith(QStringLiteral("end")));
        QVERIFY(label->text().size() < longTitle.size());
        QCOMPARE(dialog.width(), width);

        dialog.SetTitle(QString());
        QVERIFY(label->text().isEmpty());
    }
};

TARNWICK_TEST_GUI_MAIN(TestProcessing)
#include "tst_processing.moc"
