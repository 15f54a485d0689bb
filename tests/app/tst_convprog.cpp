// The progress window driven directly, with real MP3 fixtures and the real
// encoder: a finished join, the log rows, resizing and placement, Cancel
// answered Yes or No (also when the run ends while the question is open),
// a failed run, and Esc and Enter.
#include "../platform/StandInOpener.h"
#include "CConvProg.h"
#include "DesktopShell.h"
#include "EncoderLibrary.h"
#include "Fixtures.h"
#include "JoinEvents.h"
#include "JoinRun.h"
#include "JoinRunner.h"
#include "MessageBox.h"
#include "Settings.h"
#include "TaskbarProgress.h"
#include "TestGuiMain.h"
#include "WindowPlacementStore.h"
#include "WindowTestHelpers.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cmath>
#include <memory>

// QTRY_VERIFY_WITH_TIMEOUT for helpers that return a value.
#define QTRY_VERIFY_WITH_TIMEOUT_OR_RETURN(expr, timeout)                                                    \
    do {                                                                                                     \
        QElapsedTimer clock__;                                                                               \
        clock__.start();                                                                                     \
        while (!(expr) && clock__.elapsed() < (timeout))                                                     \
            QTest::qWait(10);                                                                                \
        if (!(expr)) {                                                                                       \
            QTest::qFail(#expr, __FILE__, __LINE__);                                                         \
            return nullptr;                                                                                  \
        }                                                                                                    \
    } while (false)

// Tests of the join progress window. MakeWindow builds each window over the shown m_parent and
// keeps its run in m_runs, and cleanup cancels those runs and waits for them, so no case leaves
// threads behind. Slots marked _data feed the rows of the slot with the same name.
class TestConvProg : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before every case: it makes the temporary folder, the encoder lookup and the 20 s
    // source that StartLongJoin needs.
    void initTestCase();
    // Runs after every case, and also after a case that failed part way through.
    void cleanup();
    void oneTaskSuccess();
    void logRowColours_data();
    void logRowColours();
    void logNumbersContinue();
    void anchorsAndPlacement();
    void cancelYesClosesAfterThreads();
    void cancelNo_data();
    void cancelNo();
    void runEndsWhileAsking_data();
    void runEndsWhileAsking();
    void failedRun();
    void escAndEnterDoNothing_data();
    void escAndEnterDoNothing();
    void taskbarFollowsTheRun();

private:
    // Writes one MP3 per recipe into m_dir, named prefix plus index, and returns them as join
    // sources in recipe order.
    std::vector<CFileToBeJoin> Sources(const QString& prefix, const std::vector<FixtureSpec>& recipes);
    // A window over the parent with one task of files, output at output.
    CConvProg* MakeWindow(const std::vector<CFileToBeJoin>& files, const QString& output);
    // A window running a join that lasts long, shown, with its progress
    // begun; paused when asked.
    CConvProg* StartLongJoin(bool bPause = false);
    // The caption of a label or push button control; an empty string for any other kind of
    // control.
    static QString Text(const CConvProg* window, int id);
    // Null when the control with this id is not a QPushButton.
    static QPushButton* Button(const CConvProg* window, int id)
    {
        return qobject_cast<QPushButton*>(window->Control(id));
    }
    // The log's columns are a hidden kind column 0, then "#", "Time" and "Description".
    static QTreeWidget* Log(const CConvProg* window)
    {
        return qobject_cast<QTreeWidget*>(window->Control(CConvProg::IDC_LOG));
    }
    // The Description text of every log row, top to bottom.
    static QStringList LogTexts(const CConvProg* window);

    // Holds every fixture and output of the run; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // The parent of every window, shown at 400 by 300 before any case runs.
    QWidget m_parent;
    CFileToBeJoin m_long; // 20 s of stereo, joined many times over for a long run
    // Only one window at a time: each MakeWindow assignment destroys the previous window after the
    // new one is built.
    std::unique_ptr<CConvProg> m_window;
    // Each run is kept here as well, so cleanup can cancel it after its window is gone.
    std::vector<std::shared_ptr<CJoinRun>> m_runs;
};

void TestConvProg::initTestCase()
{
    // Every fixture path depends on this folder, so nothing can go on without it.
    QVERIFY(m_dir.isValid());
    // Points the encoder lookup at the build's binary folder, so joins use the real encoder.
    SetEncoderFolder(TestEnv::BinDir());
    m_parent.resize(400, 300);
    m_parent.show();
    // Made once and copied by each StartLongJoin, instead of encoding 20 s of audio in every case.
    m_long = Sources(QStringLiteral("long"), {{.seconds = 20.0}}).front();
}

void TestConvProg::cleanup()
{
    // Answers queued for boxes that never opened must not answer a box in the next case.
    MessageBox::ClearNextAnswers();
    DesktopShell::ClearNextAnswers();
    // The window goes first, so none of its handlers is still connected while the runs below wind
    // down.
    m_window.reset();
    // Nothing of one case may still run into the next, or past the end.
    for (const std::shared_ptr<CJoinRun>& run : m_runs) {
        // Cancel only asks the run to stop; the wait that follows gives it up to 30 s to let all
        // its threads end.
        run->Cancel();
        QTRY_VERIFY_WITH_TIMEOUT(run->AllThreadsEnded(), 30000);
    }
    m_runs.clear();
}

std::vector<CFileToBeJoin> TestConvProg::Sources(const QString& prefix,
                                                 const std::vector<FixtureSpec>& recipes)
{
    std::vector<CFileToBeJoin> files;
    for (size_t i = 0; i < recipes.size(); ++i) {
        // For example, prefix "ok" and i = 1 give "ok1.mp3" in m_dir.
        const QString path = m_dir.filePath(prefix + QString::number(i) + QStringLiteral(".mp3"));
        QString error;
        // A fixture that cannot be made only produces a warning; the source is still listed, so
        // the case fails later, when the join or a check reads it.
        if (!MakeMp3(path, recipes[i], &error))
            qWarning("fixture %s: %s", qPrintable(path), qPrintable(error));
        // The last field is frames times channels. For example, a recipe with 22050 frames and 2
        // channels gives 44100.
        files.push_back({path, uint32_t(recipes[i].rate), uint32_t(recipes[i].channels),
                         uint64_t(recipes[i].Frames()) * uint64_t(recipes[i].channels)});
    }
    return files;
}

CConvProg* TestConvProg::MakeWindow(const std::vector<CFileToBeJoin>& files, const QString& output)
{
    // A local settings copy with SameAsSrc set; the test output path replaces the one BuildTask
    // derives.
    CSettings settings;
    settings.SameAsSrc = 1;
    m_window = std::make_unique<CConvProg>(settings, &m_parent);
    CConversionTask task = BuildTask(files, 0, 0);
    task.m_strOutputPath = output;
    m_window->AddTask(task);
    // The run is kept before the window is opened, so cleanup can reach it whatever happens next.
    m_runs.push_back(m_window->Runner().Run());
    return m_window.get();
}

CConvProg* TestConvProg::StartLongJoin(bool bPause)
{
    // Twelve copies of the 20 s source make 240 s of audio, far longer than any case waits.
    CConvProg* window =
        MakeWindow(std::vector<CFileToBeJoin>(12, m_long), m_dir.filePath(QStringLiteral("long-out.mp3")));
    // QDialog::open returns at once, so the test keeps control while the join runs.
    window->open();
    // Waits until samples have been encoded and the title has been set, so the progress display
    // has begun. On timeout the case fails and this returns null, which each caller checks with
    // QVERIFY.
    QTRY_VERIFY_WITH_TIMEOUT_OR_RETURN(
        window->Runner().Run()->m_nRunEncoded.load() > 0 && !window->windowTitle().isEmpty(), 30000);
    // The pause comes only after progress has begun, so the run is both running and paused.
    if (bPause)
        Button(window, CConvProg::IDC_PAUSE)->click();
    return window;
}

QString TestConvProg::Text(const CConvProg* window, int id)
{
    QWidget* control = window->Control(id);
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<QPushButton*>(control))
        return button->text();
    return QString();
}

QStringList TestConvProg::LogTexts(const CConvProg* window)
{
    QStringList texts;
    const QTreeWidget* log = Log(window);
    // Column 3 is Description.
    for (int row = 0; row < log->topLevelItemCount(); ++row)
        texts << log->topLevelItem(row)->text(3);
    return texts;
}

void TestConvProg::oneTaskSuccess()
{
    // The three parts differ in length and pitch, so a part that is out of order or lost would
    // show in the comparison below.
    const std::vector<FixtureSpec> recipes{{.seconds = 0.6, .frequency = 440},
                                           {.seconds = 0.4, .frequency = 660},
                                           {.seconds = 0.5, .frequency = 880}};
    const std::vector<CFileToBeJoin> files = Sources(QStringLiteral("ok"), recipes);
    const QString output = m_dir.filePath(QStringLiteral("joined.mp3"));
    CConvProg* window = MakeWindow(files, output);
    // The count taken before the run, compared again at the end to prove that no box was shown.
    const int boxes = MessageBox::ShownCount();
    window->open();
    QTRY_VERIFY_WITH_TIMEOUT(window->IsFinished(), 60000);

    const QStringList texts = LogTexts(window);
    // Exactly five rows, in this order: start, destination, timing, status and the closing line.
    QCOMPARE(texts.size(), 5);
    QCOMPARE(texts[0], QStringLiteral("Start a new joining task."));
    QCOMPARE(texts[1], QStringLiteral("Destination: ") + output + u'.');
    QVERIFY2(QRegularExpression(QStringLiteral("^Time elapsed \\d+\\.\\d\\d secs, speed \\d+\\.\\d\\dx\\.$"))
                 .match(texts[2])
                 .hasMatch(),
             qPrintable(texts[2]));
    QCOMPARE(texts[3], QStringLiteral("Joining status: OK."));
    QCOMPARE(texts[4], QStringLiteral("Finished joining, all done ^_^"));

    QCOMPARE(Text(window, CConvProg::IDC_DONE), QStringLiteral("100.00%"));
    QCOMPARE(qobject_cast<QProgressBar*>(window->Control(CConvProg::IDC_PROGRESS))->value(), 100);
    QCOMPARE(Text(window, CConvProg::IDC_ETA), QStringLiteral("00:00:00"));
    // A join shorter than the periodic refresh still ends with its speed.
    QVERIFY2(Text(window, CConvProg::IDC_SPEED).trimmed().chopped(1).toDouble() > 1.0,
             qPrintable(Text(window, CConvProg::IDC_SPEED)));
    // Once the join has finished, the Pause button becomes Open Dir and Cancel becomes Finish.
    QCOMPARE(Text(window, CConvProg::IDC_PAUSE), QStringLiteral("Open Dir"));
    QVERIFY(Button(window, CConvProg::IDC_PAUSE)->isEnabled());
    QCOMPARE(Text(window, CConvProg::IDC_CANCEL), QStringLiteral("Finish"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Finished Joining"));
    // The source label keeps the last file joined.
    QCOMPARE(Text(window, CConvProg::IDC_SOURCE), files.back().m_strPath);
    QCOMPARE(Text(window, CConvProg::IDC_DESTINATION), output);

    // A progress update after Done changes nothing.
    QCoreApplication::postEvent(window, new JoinProgressEvent(WM_JOIN_PROGRESS, JoinPercents{40.0f, 40.0f}));
    // The posted event is delivered here, so the checks below see its result.
    QCoreApplication::processEvents();
    QCOMPARE(Text(window, CConvProg::IDC_DONE), QStringLiteral("100.00%"));
    QCOMPARE(qobject_cast<QProgressBar*>(window->Control(CConvProg::IDC_PROGRESS))->value(), 100);

    // Open Dir opens the output's folder.
    DesktopShell::SetNextAnswer(DesktopShell::Result::Opened);
    // The shell answer is queued, so the request is recorded and answered without opening
    // anything.
    Button(window, CConvProg::IDC_PAUSE)->click();
    // The folder is asked for with a trailing slash.
    QCOMPARE(DesktopShell::LastRequest().targets, QStringList{m_dir.path() + u'/'});

    // The output decodes to the inputs back to back.
    const DecodedAudio joined = DecodeMp3(output);
    QVERIFY2(joined.ok, qPrintable(joined.error));
    // The frame where the current input starts inside the output; it grows by each input's frame
    // count.
    long long first = 0;
    for (size_t i = 0; i < recipes.size(); ++i) {
        const DecodedAudio input = DecodeMp3(files[i].m_strPath);
        QVERIFY(input.ok);
        const long long frames = recipes[i].Frames();
        QVERIFY(first + frames <= joined.Frames());
        // Interleaved stereo, two values per frame, so the offset into the output is also doubled.
        std::vector<float> difference(size_t(frames) * 2);
        for (size_t v = 0; v < difference.size(); ++v)
            difference[v] = joined.samples[size_t(first) * 2 + v] - input.samples[v];
        // Both levels are measured with the same arguments. The difference must be at least 20 dB
        // below the input: an input at -10 dB needs a difference under -30 dB.
        const double inputDb = RmsDb(input.samples, 2, 2000, frames - 4000);
        QVERIFY2(RmsDb(difference, 2, 2000, frames - 4000) < inputDb - 20.0, qPrintable(QString::number(i)));
        first += frames;
    }
    // The sum of the input frames equals the output's frames, so there are no gaps or extra frames
    // between or after the parts.
    QCOMPARE(joined.Frames(), first);

    // Finish closes without a question.
    QSignalSpy finished(window, &QDialog::finished);
    Button(window, CConvProg::IDC_CANCEL)->click();
    // One finished signal with result 0, and no box opened on the way.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 0);
    QVERIFY(!window->isVisible());
    QCOMPARE(MessageBox::ShownCount(), boxes);
}

void TestConvProg::logRowColours_data()
{
    QTest::addColumn<int>("kind");
    // An invalid QColor means no foreground is set, which the case checks as Qt::NoBrush.
    QTest::addColumn<QColor>("text");
    QTest::newRow("info") << int(LOG_INFO) << QColor(0, 0, 255);
    QTest::newRow("warning") << int(LOG_WARNING) << QColor(153, 0, 0);
    QTest::newRow("error") << int(LOG_ERROR) << QColor(255, 0, 0);
    // Kind 7 is none of the three log kinds.
    QTest::newRow("other kind: default") << 7 << QColor();
}

void TestConvProg::logRowColours()
{
    QFETCH(int, kind);
    QFETCH(QColor, text);
    // A window with no files that is never opened: only its log is used.
    CConvProg* window = MakeWindow({}, QString());
    QTreeWidget* log = Log(window);
    // Rows 0 and 2 white, row 1 and 3 tinted, whatever their kinds.
    for (int row = 0; row < 4; ++row)
        window->AddLogRow(QStringLiteral("line %1").arg(row), row == 1 ? kind : LOG_INFO);
    for (int row = 0; row < 4; ++row) {
        // Striping follows the row index, never the kind: even rows are white and odd rows tinted.
        const QColor background = row % 2 == 0 ? QColor(255, 255, 255) : QColor(243, 245, 252);
        for (int column = 1; column < 4; ++column)
            QCOMPARE(log->topLevelItem(row)->background(column).color(), background);
    }
    QTreeWidgetItem* item = log->topLevelItem(1);
    // The kind is kept in the hidden column 0 under Qt::UserRole.
    QCOMPARE(item->data(0, Qt::UserRole).toInt(), kind);
    for (int column = 1; column < 4; ++column) {
        if (text.isValid())
            QCOMPARE(item->foreground(column).color(), text);
        else
            QCOMPARE(item->foreground(column).style(), Qt::NoBrush);
    }
    QVERIFY(log->header()->isSectionHidden(0));
    QVERIFY(!log->header()->sectionsClickable());
    QCOMPARE(log->headerItem()->text(1), QStringLiteral("#"));
    QCOMPARE(log->headerItem()->text(2), QStringLiteral("Time"));
    QCOMPARE(log->headerItem()->text(3), QStringLiteral("Description"));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(item->text(2)).hasMatch());
}

void TestConvProg::logNumbersContinue()
{
    CConvProg* window = MakeWindow({}, QString());
    QTreeWidget* log = Log(window);
    window->AddLogRow(QStringLiteral("a"), LOG_INFO);
    // The counter carries on across windows and Clear, so the first number depends on earlier
    // cases. It is read here, not assumed.
    const int number = log->topLevelItem(0)->text(1).trimmed().toInt();
    QVERIFY(number > 0);
    // Three digits and a space: 7 becomes "007 ".
    QCOMPARE(log->topLevelItem(0)->text(1), QString::asprintf("%03d ", number));

    // Clear empties the log but does not restart the counter.
    Button(window, CConvProg::IDC_CLEAR)->click();
    QCOMPARE(log->topLevelItemCount(), 0);
    window->AddLogRow(QStringLiteral("b"), LOG_ERROR);
    QCOMPARE(log->topLevelItem(0)->text(1), QString::asprintf("%03d ", number + 1));
    // The first row after Clear is an even row again.
    QCOMPARE(log->topLevelItem(0)->background(3).color(), QColor(255, 255, 255));

    // A new window goes on counting too.
    window = MakeWindow({}, QString());
    // The third row of the case gets number + 2, although it is in a second window.
    window->AddLogRow(QStringLiteral("c"), LOG_INFO);
    QCOMPARE(Log(window)->topLevelItem(0)->text(1), QString::asprintf("%03d ", number + 2));
}

void TestConvProg::anchorsAndPlacement()
{
    // A window whose task has no file fails at once; resizing needs it shown.
    CConvProg* window = MakeWindow({}, QString());
    window->open();
    // With no file to join, the run ends at once, leaving a still, shown window whose layout can
    // be measured.
    QTRY_VERIFY_WITH_TIMEOUT(window->Runner().HasEnded(), 10000);
    const QSize size = window->size();
    auto rect = [window](int id) { return window->Control(id)->geometry(); };
    const int ids[] = {CConvProg::IDC_GROUP,  CConvProg::IDC_PROGRESS, CConvProg::IDC_SOURCE,
                       CConvProg::IDC_LOG,    CConvProg::IDC_PAUSE,    CConvProg::IDC_CANCEL,
                       CConvProg::IDC_ELAPSED};
    // Geometry before the resize, keyed by control id.
    std::map<int, QRect> before;
    for (int id : ids)
        before[id] = rect(id);
    // Nothing overlaps the log, and the buttons sit below it.
    QVERIFY(before[CConvProg::IDC_SOURCE].bottom() < before[CConvProg::IDC_LOG].top());
    QVERIFY(before[CConvProg::IDC_LOG].bottom() < before[CConvProg::IDC_PAUSE].top());
    QVERIFY(before[CConvProg::IDC_CANCEL].bottom() < size.height());

    window->resize(size + QSize(200, 100));
    // QTRY, because a resize requested of a shown window can take effect only after some events.
    QTRY_COMPARE(window->size(), size + QSize(200, 100));
    // Stretched across; the log also down.
    for (int id :
         {CConvProg::IDC_GROUP, CConvProg::IDC_PROGRESS, CConvProg::IDC_SOURCE, CConvProg::IDC_LOG}) {
        // These four keep their left edge and grow by the full 200 px of extra width.
        QCOMPARE(rect(id).left(), before[id].left());
        QCOMPARE(rect(id).width(), before[id].width() + 200);
    }
    QCOMPARE(rect(CConvProg::IDC_GROUP).height(), before[CConvProg::IDC_GROUP].height());
    QCOMPARE(rect(CConvProg::IDC_LOG).height(), before[CConvProg::IDC_LOG].height() + 100);
    // Buttons and figures keep their share of the width, the buttons at the
    // bottom.
    for (int id : {CConvProg::IDC_PAUSE, CConvProg::IDC_CANCEL, CConvProg::IDC_ELAPSED}) {
        // For example, a centre at x = 300 in a 600 px window gives 0.5; after the 200 px growth
        // it must lie within 0.01 of 0.5 of 800, within 8 px of 400.
        const double ratio = before[id].center().x() / double(size.width());
        QVERIFY2(std::fabs(rect(id).center().x() / double(size.width() + 200) - ratio) < 0.01,
                 qPrintable(QString::number(id)));
        QCOMPARE(rect(id).size(), before[id].size());
    }
    // The buttons follow the bottom edge down by 100; the elapsed figure stays where it was.
    QCOMPARE(rect(CConvProg::IDC_PAUSE).top(), before[CConvProg::IDC_PAUSE].top() + 100);
    QCOMPARE(rect(CConvProg::IDC_ELAPSED).top(), before[CConvProg::IDC_ELAPSED].top());

    // Its placement is kept for the next window.
    window->close();
    QVERIFY(!window->isVisible());
    window = MakeWindow({}, QString());
    // Closing saved the resized placement, which the next window then takes on.
    QCOMPARE(window->size(), size + QSize(200, 100));
}

void TestConvProg::cancelYesClosesAfterThreads()
{
    CConvProg* window = StartLongJoin();
    QVERIFY(window);
    QElapsedTimer sinceCancel;
    bool bRunningAtClose = true;
    bool bThreadsEndedAtClose = false;
    qint64 msAtClose = -1;
    // Records the run's state at the moment the dialog closes, which the checks after the wait
    // compare.
    connect(window, &QDialog::finished, this, [&] {
        bRunningAtClose = window->Runner().IsRunning();
        bThreadsEndedAtClose = window->Runner().AllThreadsEnded();
        msAtClose = sinceCancel.elapsed();
    });
    const int boxes = MessageBox::ShownCount();
    // The queued Yes answers the question that the Cancel click asks.
    MessageBox::SetNextAnswer(MessageBox::kYes);
    sinceCancel.start();
    Button(window, CConvProg::IDC_CANCEL)->click();
    QCOMPARE(MessageBox::ShownCount(), boxes + 1);
    QCOMPARE(MessageBox::LastText(), QStringLiteral("Do You Want to Cancel?"));
    QCOMPARE(MessageBox::LastButtons(), MessageBox::YesNo);

    // Told to stop at once; the window waits for the threads without
    // blocking.
    QVERIFY(window->IsAborting());
    // Yes stops the run at once; it is the threads' end that the window then waits for.
    QVERIFY(!window->Runner().IsRunning());
    QCOMPARE(window->windowTitle(), QStringLiteral("Aborting, Please Wait..."));
    QVERIFY(!Button(window, CConvProg::IDC_PAUSE)->isEnabled());
    QVERIFY(!Button(window, CConvProg::IDC_CANCEL)->isEnabled());
    QVERIFY(window->isVisible());
    // A second close while aborting is ignored: no question, still waiting.
    window->close();
    // The second close asked nothing.
    QCOMPARE(MessageBox::ShownCount(), boxes + 1);

    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
    QVERIFY(!bRunningAtClose);
    // The window closes either once all threads have ended or after at least kAbortWaitMs of
    // waiting, whichever comes first.
    QVERIFY2(bThreadsEndedAtClose || msAtClose >= CConvProg::kAbortWaitMs,
             qPrintable(QString::number(msAtClose)));
    // A cancelled join never logs the success line.
    QVERIFY(!LogTexts(window).contains(QStringLiteral("Finished joining, all done ^_^")));

    // A second join right after succeeds.
    const QString output = m_dir.filePath(QStringLiteral("after-cancel.mp3"));
    // A join right after the cancelled one, with a fresh window and run.
    window = MakeWindow(Sources(QStringLiteral("again"), {{.seconds = 0.5}}), output);
    window->open();
    QTRY_VERIFY_WITH_TIMEOUT(window->IsFinished(), 60000);
    QVERIFY(LogTexts(window).contains(QStringLiteral("Joining status: OK.")));
    QVERIFY(DecodeMp3(output).ok);
}

void TestConvProg::cancelNo_data()
{
    QTest::addColumn<bool>("pausedBefore");
    QTest::addColumn<int>("answer");
    QTest::newRow("running, No") << false << MessageBox::kNo;
    QTest::newRow("paused, No") << true << MessageBox::kNo;
    // Answer 0 stands for the box being closed without a button.
    QTest::newRow("box closed counts as No") << false << 0;
}

void TestConvProg::cancelNo()
{
    QFETCH(bool, pausedBefore);
    QFETCH(int, answer);
    CConvProg* window = StartLongJoin(pausedBefore);
    QVERIFY(window);
    // No, or a closed box, answers the question that the Cancel click asks.
    MessageBox::SetNextAnswer(answer);
    Button(window, CConvProg::IDC_CANCEL)->click();
    QCOMPARE(MessageBox::LastText(), QStringLiteral("Do You Want to Cancel?"));
    QVERIFY(window->isVisible());
    QVERIFY(!window->IsAborting());
    QVERIFY(window->Runner().IsRunning());
    // No resumes the join, also one the user had paused; the button keeps
    // its caption.
    QVERIFY(!window->Runner().IsPaused());
    const uint64_t encoded = window->Runner().Run()->m_nRunEncoded.load();
    // The encoded count has to keep rising, which shows the run really goes on.
    QTRY_VERIFY_WITH_TIMEOUT(window->Runner().Run()->m_nRunEncoded.load() > encoded, 30000);
    // The caption stays "Resume" after a pause, although the run is no longer paused.
    QCOMPARE(Text(window, CConvProg::IDC_PAUSE),
             pausedBefore ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    QVERIFY(Button(window, CConvProg::IDC_CANCEL)->isEnabled());
    QVERIFY2(window->windowTitle().startsWith(QStringLiteral("Joining ")), qPrintable(window->windowTitle()));
}

void TestConvProg::runEndsWhileAsking_data()
{
    QTest::addColumn<bool>("finishes");
    QTest::newRow("finished") << true;
    QTest::newRow("failed") << false;
}

void TestConvProg::runEndsWhileAsking()
{
    // The question is answered Yes only after the run has ended: there is
    // nothing left to cancel and the window shows how the run ended.
    QFETCH(bool, finishes);
    // A short 3 s join, so the run can finish within the callback's wait.
    CConvProg* window = MakeWindow(Sources(QStringLiteral("asking"), {{.seconds = 3.0}}),
                                   m_dir.filePath(QStringLiteral("asking.mp3")));
    window->open();
    // Paused from the start, so the run cannot end before the question.
    Button(window, CConvProg::IDC_PAUSE)->click();
    QVERIFY(window->Runner().IsPaused());
    // A non-empty title shows that the window has begun showing progress.
    QTRY_VERIFY_WITH_TIMEOUT(!window->windowTitle().isEmpty(), 30000);
    bool bAnswered = false;
    // The callback runs while the box is open, so the run can end before the question is answered.
    WindowTest::WhenBoxOpens(this, [&](QMessageBox* box) {
        QCOMPARE(box->text(), QStringLiteral("Do You Want to Cancel?"));
        if (finishes) {
            window->Runner().SetPaused(false);
            QTRY_VERIFY_WITH_TIMEOUT(window->IsFinished(), 60000);
        } else {
            // A stage fails: it clears the running flag.
            window->Runner().Run()->StopRun();
        }
        // Yes is clicked only once the run has finished or stopped.
        box->button(QMessageBox::Yes)->click();
        bAnswered = true;
    });
    Button(window, CConvProg::IDC_CANCEL)->click();
    QVERIFY(bAnswered);
    QVERIFY(window->isVisible());
    QVERIFY(!window->IsAborting());
    QVERIFY(Button(window, CConvProg::IDC_CANCEL)->isEnabled());
    QVERIFY(Button(window, CConvProg::IDC_PAUSE)->isEnabled());
    // A finished run shows its end in the title; a stopped run keeps the running title.
    if (finishes)
        QCOMPARE(window->windowTitle(), QStringLiteral("Finished Joining"));
    else
        QCOMPARE(window->windowTitle(), QStringLiteral("Joining 1/1"));
}

void TestConvProg::failedRun()
{
    // The second source is removed after the window is made but before it opens, so the join fails
    // while reading it. The output goes into a sub folder that does not exist yet.
    std::vector<CFileToBeJoin> files = Sources(QStringLiteral("gone"), {{.seconds = 0.5}, {.seconds = 0.5}});
    const QString output = m_dir.filePath(QStringLiteral("sub/failed.mp3"));
    CConvProg* window = MakeWindow(files, output);
    QVERIFY(QFile::remove(files[1].m_strPath));
    const int boxes = MessageBox::ShownCount();
    window->open();
    QTRY_VERIFY_WITH_TIMEOUT(window->Runner().HasEnded(), 60000);
    QTRY_VERIFY(LogTexts(window).contains(QStringLiteral("Joining status: ERROR.")));
    // Handles events still queued after the error row, so the checks below see the settled window.
    QCoreApplication::processEvents();
    // The end of the task thread alone closes nothing, and the buttons keep
    // their captions.
    QVERIFY(window->isVisible());
    QVERIFY(!window->IsFinished());
    // The title stays at its running text after the failure.
    QCOMPARE(window->windowTitle(), QStringLiteral("Joining 2/2"));
    QCOMPARE(Text(window, CConvProg::IDC_PAUSE), QStringLiteral("Pause"));
    QCOMPARE(Text(window, CConvProg::IDC_CANCEL), QStringLiteral("Cancel"));
    // The last row logged is of the error kind.
    QVERIFY(Log(window)->topLevelItem(Log(window)->topLevelItemCount() - 1)->data(0, Qt::UserRole) ==
            LOG_ERROR);

    // "Pause" opens the output folder (with a recording "xdg-open" first on
    // PATH); the run is not paused.
    const StandInOpener opener;
    QVERIFY(opener.IsValid());
    // After a failure this button opens the output folder and does not pause.
    Button(window, CConvProg::IDC_PAUSE)->click();
    QTRY_COMPARE_WITH_TIMEOUT(
        opener.Calls(), QStringList{StandInOpener::Call(m_dir.filePath(QStringLiteral("sub/")))}, 30000);
    QCOMPARE(Text(window, CConvProg::IDC_PAUSE), QStringLiteral("Pause"));
    QVERIFY(!window->Runner().IsPaused());

    // "Cancel" closes without a question.
    Button(window, CConvProg::IDC_CANCEL)->click();
    // After a failure, Cancel closes the window at once, with no box.
    QVERIFY(!window->isVisible());
    QCOMPARE(MessageBox::ShownCount(), boxes);
}

void TestConvProg::escAndEnterDoNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("focus");
    // Three keys on three focused controls, nine rows, each named by key and control id.
    for (int focus : {int(CConvProg::IDC_LOG), int(CConvProg::IDC_CANCEL), int(CConvProg::IDC_PAUSE)}) {
        const QByteArray at = QByteArray::number(focus);
        QTest::newRow("Esc on " + at) << int(Qt::Key_Escape) << focus;
        QTest::newRow("Return on " + at) << int(Qt::Key_Return) << focus;
        QTest::newRow("Enter on " + at) << int(Qt::Key_Enter) << focus;
    }
}

void TestConvProg::escAndEnterDoNothing()
{
    QFETCH(int, key);
    QFETCH(int, focus);
    // A long join, paused, so any effect of a key would show as a change in one of the states
    // checked below.
    CConvProg* window = StartLongJoin(true);
    QVERIFY(window);
    const int boxes = MessageBox::ShownCount();
    QWidget* target = window->Control(focus);
    target->setFocus();
    // The key goes to the focused control itself, not to the window.
    QTest::keyClick(target, Qt::Key(key));
    QCoreApplication::processEvents();
    QVERIFY(window->isVisible());
    QCOMPARE(MessageBox::ShownCount(), boxes);
    // Still running and paused, with the Resume caption, so the key changed nothing.
    QVERIFY(window->Runner().IsRunning());
    QVERIFY(window->Runner().IsPaused());
    QCOMPARE(Text(window, CConvProg::IDC_PAUSE), QStringLiteral("Resume"));
}

void TestConvProg::taskbarFollowsTheRun()
{
    // An entry on a bus that is not connected sends nothing and keeps its
    // state, which is what the window set.
    std::unique_ptr<TaskbarProgress> taskbar =
        TaskbarProgress::CreateOn(QDBusConnection(QStringLiteral("tarnwick-test-no-bus")));
    // The window reaches the taskbar entry through this global.
    g_pTaskbarList = taskbar.get();
    // Clears the global on every way out, including a failed check, so it never outlives this
    // taskbar.
    const auto forget = qScopeGuard([] { g_pTaskbarList = nullptr; });

    CConvProg* window = MakeWindow(Sources(QStringLiteral("bar"), {{.seconds = 0.5}, {.seconds = 0.5}}),
                                   m_dir.filePath(QStringLiteral("bar.mp3")));
    window->open();
    // Opening the window sets the Normal state.
    QCOMPARE(taskbar->CurrentState(), TaskbarProgress::State::Normal);
    QTRY_VERIFY_WITH_TIMEOUT(window->IsFinished(), 60000);
    // A finished run leaves the value at 1.0.
    QCOMPARE(taskbar->CurrentValue(), 1.0);
    // An information line leaves the entry as it is; a warning marks it.
    window->OnLog(QStringLiteral("note"), LOG_INFO);
    QCOMPARE(taskbar->CurrentState(), TaskbarProgress::State::Normal);
    window->OnLog(QStringLiteral("trouble"), LOG_WARNING);
    QCOMPARE(taskbar->CurrentState(), TaskbarProgress::State::Error);
    // The window's end clears the entry.
    m_window.reset();
    // Destroying the window resets the entry to NoProgress.
    QCOMPARE(taskbar->CurrentState(), TaskbarProgress::State::NoProgress);

    // A window that never ran, told so, leaves the entry alone.
    taskbar->SetProgressState(TaskbarProgress::State::Error);
    // This window is never opened, and is told not to reset the taskbar when it is destroyed.
    MakeWindow(Sources(QStringLiteral("never"), {{.seconds = 0.2}}),
               m_dir.filePath(QStringLiteral("never.mp3")))
        ->m_bResetTaskbar = false;
    m_window.reset();
    // Destroying this window leaves the Error state set just before.
    QCOMPARE(taskbar->CurrentState(), TaskbarProgress::State::Error);
}

// The test's entry point.
TARNWICK_TEST_GUI_MAIN(TestConvProg)
#include "tst_convprog.moc"
