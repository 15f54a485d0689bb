// Tests of Join and Join Selected from the main window: the checks before a
// join (busy, gone files, too few rows), the rows that go into the task, the
// output path (save dialog, configured folder and name, their empty forms)
// and a real join behind the progress window, with real MP3 files and the
// real encoder.
#include "AudioFileInfo.h"
#include "CConvProg.h"
#include "CKovaApp.h"
#include "CKovaDlg.h"
#include "CReportCtrl.h"
#include "FileDialog.h"
#include "Fixtures.h"
#include "JoinRunner.h"
#include "KovaCommands.h"
#include "ListColumns.h"
#include "MainStatusBar.h"
#include "MessageBox.h"
#include "ReportListBusy.h"
#include "Settings.h"
#include "TestGuiMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <functional>
#include <memory>

namespace {

QString Home()
{
    return QDir::homePath();
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Appends a row for a real file as the loader would fill it (the stream
// figures of recipe), counted in the totals; unusable as asked.
void AddFileRow(CKovaDlg& window, const QString& path, const FixtureSpec& recipe, bool unusable = false)
{
    const QFileInfo info(path);
    ReportFilledRow row;
    row.cells = QStringList(COL_COUNT);
    row.cells[COL_PATH] = info.absolutePath() + u'/';
    row.cells[COL_NAME] = info.fileName();
    row.record = std::make_unique<CAudioFileInfo>();
    row.record->m_nSampleRate = uint32_t(recipe.rate);
    row.record->m_nChannels = uint32_t(recipe.channels);
    row.record->m_nSamples = recipe.Frames() * recipe.channels;
    row.record->m_dDuration = recipe.seconds;
    row.record->m_dSizeMB = double(info.size()) / (1024.0 * 1024.0);
    row.record->m_bUnusable = unusable ? 1 : 0;
    row.onAppended = [&window](int, const CAudioFileInfo* record) {
        window.Totals().Add(record->m_dSizeMB, record->m_dDuration);
    };
    window.List()->AppendFilledRow(std::move(row));
    window.List()->ShowPendingRows();
    window.RefreshListSummary();
}

void Select(CReportCtrl* list, const QList<int>& rows)
{
    for (int r : rows)
        list->ApplyRowState(r, ROW_SELECTED);
}

// What a progress window showed by the time its run was over.
struct Shown
{
    bool opened = false;
    QString title;
    QString done;
    QString pauseText;
    QString cancelText;
    QStringList log;
    QString destination;
};

QAbstractButton* Button(CConvProg* window, int id)
{
    for (auto* button : window->findChildren<QAbstractButton*>())
        if (button->property(CResizeDlg::ControlIdProperty()).toInt() == id)
            return button;
    return nullptr;
}

QString FieldText(CConvProg* window, int id)
{
    for (auto* child : window->findChildren<QWidget*>())
        if (child->property(CResizeDlg::ControlIdProperty()).toInt() == id)
            return child->property("text").toString();
    return {};
}

QStringList LogTexts(CConvProg* window)
{
    QStringList texts;
    for (auto* log : window->findChildren<QTreeWidget*>())
        for (int r = 0; r < log->topLevelItemCount(); ++r)
            texts << log->topLevelItem(r)->text(3);
    return texts;
}

// Runs command and, from inside the progress window's own loop, waits for
// the run to be over (every thread ended), notes what the window shows and
// closes it with its Cancel / Finish button. whileOpen runs once, when the
// window is first seen.
Shown JoinThroughWindow(CKovaDlg& window, int command, const std::function<void(CConvProg*)>& whileOpen = {})
{
    Shown shown;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* progress = qobject_cast<CConvProg*>(QApplication::activeModalWidget());
        if (!progress)
            return;
        if (!shown.opened && whileOpen)
            whileOpen(progress);
        shown.opened = true;
        if (progress->Runner().IsRunning() || !progress->Runner().AllThreadsEnded())
            return;
        QCoreApplication::processEvents(); // the run's last messages
        shown.title = progress->windowTitle();
        shown.done = FieldText(progress, CConvProg::IDC_DONE);
        shown.destination = FieldText(progress, CConvProg::IDC_DESTINATION);
        shown.pauseText = Button(progress, CConvProg::IDC_PAUSE)->text();
        shown.cancelText = Button(progress, CConvProg::IDC_CANCEL)->text();
        shown.log = LogTexts(progress);
        poll.stop();
        Button(progress, CConvProg::IDC_CANCEL)->click();
    });
    poll.start();
    window.Commands()->Action(command)->trigger();
    poll.stop();
    return shown;
}

// Each input's tone where it belongs in the joined file: the frames add up
// and every stretch has its input's level.
void CheckJoined(const QString& output, const QStringList& inputs, const std::vector<FixtureSpec>& recipes)
{
    const DecodedAudio joined = DecodeMp3(output);
    QVERIFY2(joined.ok, qPrintable(joined.error));
    long long total = 0;
    for (const FixtureSpec& recipe : recipes)
        total += recipe.Frames();
    QCOMPARE(joined.Frames(), total);
    long long first = 0;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const DecodedAudio input = DecodeMp3(inputs[i]);
        const long long frames = recipes[size_t(i)].Frames();
        const double inputDb = RmsDb(input.samples, 2, 2000, frames - 4000);
        const double outputDb = RmsDb(joined.samples, 2, first + 2000, frames - 4000);
        QVERIFY2(std::fabs(inputDb - outputDb) < 1.0, qPrintable(QString::number(outputDb - inputDb)));
        first += frames;
    }
}

} // namespace

class TestJoin : public QObject
{
    Q_OBJECT

    // Three tones of different levels, so a file in the wrong place shows.
    std::vector<FixtureSpec> m_recipes{{.seconds = 0.6, .frequency = 440, .levelDb = -6},
                                       {.seconds = 0.5, .frequency = 660, .levelDb = -18},
                                       {.seconds = 0.4, .frequency = 330, .levelDb = -30}};
    QStringList m_files;

    std::unique_ptr<CKovaDlg> Open()
    {
        auto window = std::make_unique<CKovaDlg>();
        window->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QElapsedTimer waited;
        waited.start();
        while (window->IsLoading() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return window;
    }

    // A folder of its own holding copies of the three fixtures.
    QStringList CopiesIn(const QString& folder)
    {
        QDir().mkpath(folder);
        QStringList copies;
        for (const QString& file : m_files) {
            copies << folder + u'/' + QFileInfo(file).fileName();
            QFile::copy(file, copies.back());
        }
        return copies;
    }

    void AddAll(CKovaDlg& window, const QStringList& files)
    {
        for (qsizetype i = 0; i < files.size(); ++i)
            AddFileRow(window, files[i], m_recipes[size_t(i) % m_recipes.size()]);
    }

    static void SaveTo(const QString& folder, const QString& name)
    {
        g_Settings.SameAsSrc = 0;
        g_Settings.DesDir = folder.isEmpty() ? QString() : folder + u'/';
        g_Settings.Name = name;
    }

private slots:
    void initTestCase()
    {
        CKovaApp::StartServices();
        CKovaDlg::SetExitFunction([](int) {});
        g_Settings.LastDir.clear();
        const QString folder = Home() + QStringLiteral("/songs");
        QVERIFY(QDir().mkpath(folder));
        for (size_t i = 0; i < m_recipes.size(); ++i) {
            m_files << folder + QStringLiteral("/%1.mp3").arg(i + 1);
            QString error;
            QVERIFY2(MakeMp3(m_files.back(), m_recipes[i], &error), qPrintable(error));
        }
    }

    void init()
    {
        SaveTo(Home() + QStringLiteral("/out"), QStringLiteral("Untitled"));
        g_Settings.LameChannel = 0;
        g_Settings.Freq = 0;
    }

    void cleanup()
    {
        MessageBox::ClearNextAnswers();
        FileDialog::ClearNextAnswers();
        g_bListBusy.store(0);
    }

    // F3 on a folder loaded from the tree: the joined file in the output
    // folder, the window's end state, and the list and status bar as before.
    void joinsTheListedFolder()
    {
        const QString folder = Home() + QStringLiteral("/album");
        const QStringList files = CopiesIn(folder);
        const QString out = Home() + QStringLiteral("/album-out");
        SaveTo(out, QStringLiteral("Album"));
        auto window = Open();
        window->LoadTreeFolder(folder, Qt::NoModifier);
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsLoading(), 30000);
        QCOMPARE(window->List()->GetItemCount(), 3);
        Select(window->List(), {1});
        const QStringList panes{window->StatusBar()->PaneText(0), window->StatusBar()->PaneText(1),
                                window->StatusBar()->PaneText(2)};

        // The progress window belongs to the main window, and a second
        // start of the program (which activates the main window) finds it.
        bool modalOverMain = false;
        bool activated = false;
        const Shown shown = JoinThroughWindow(*window, ID_JOIN, [&](CConvProg* progress) {
            modalOverMain = progress->parentWidget() == window.get() && progress->isModal();
            progress->setWindowState(progress->windowState() | Qt::WindowMinimized);
            CKovaApp::Activate(window.get());
            activated = !(progress->windowState() & Qt::WindowMinimized) &&
                        QTest::qWaitFor([progress] { return QApplication::activeWindow() == progress; });
        });
        QVERIFY(shown.opened);
        QVERIFY(modalOverMain);
        QVERIFY(activated);
        const QString output = out + QStringLiteral("/Album.mp3");
        QCOMPARE(shown.title, QStringLiteral("Finished Joining"));
        QCOMPARE(shown.done, QStringLiteral("100.00%"));
        QCOMPARE(shown.pauseText, QStringLiteral("Open Dir"));
        QCOMPARE(shown.cancelText, QStringLiteral("Finish"));
        QCOMPARE(shown.destination, output);
        QVERIFY2(shown.log.contains(QStringLiteral("Joining status: OK.")),
                 qPrintable(shown.log.join(u'\n')));
        QCOMPARE(shown.log.last(), QStringLiteral("Finished joining, all done ^_^"));
        CheckJoined(output, files, m_recipes);

        // Nothing else happens after a join.
        QCOMPARE(window->List()->GetItemCount(), 3);
        QCOMPARE(window->List()->NextRowIn(ROW_SELECTED, -1), 1);
        QCOMPARE(window->StatusBar()->PaneText(0), panes[0]);
        QCOMPARE(window->StatusBar()->PaneText(1), panes[1]);
        QCOMPARE(window->StatusBar()->PaneText(2), panes[2]);
        QVERIFY(!window->IsJoining());
    }

    // Too few candidate rows: the message, and no progress window.
    void notEnoughFiles_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("deleteSecond");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("rowsAfter");
        QTest::newRow("empty list") << 0 << QList<int>{} << false << int(ID_JOIN) << 0;
        QTest::newRow("one row") << 1 << QList<int>{} << false << int(ID_JOIN) << 1;
        // Remove Dead runs first: the gone file's row leaves the list.
        QTest::newRow("two rows, one deleted") << 2 << QList<int>{} << true << int(ID_JOIN) << 1;
        QTest::newRow("one of ten selected") << 10 << QList<int>{4} << false << int(ID_JOINSELECTED) << 10;
        QTest::newRow("none selected") << 3 << QList<int>{} << false << int(ID_JOINSELECTED) << 3;
    }

    void notEnoughFiles()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, selected);
        QFETCH(bool, deleteSecond);
        QFETCH(int, command);
        QFETCH(int, rowsAfter);
        const QStringList files = CopiesIn(Home() + QStringLiteral("/few-%1").arg(QTest::currentDataTag()));
        QStringList listed;
        for (int r = 0; r < rows; ++r)
            listed << files[r % files.size()];
        auto window = Open();
        AddAll(*window, listed);
        Select(window->List(), selected);
        if (deleteSecond)
            QVERIFY(QFile::remove(listed[1]));

        MessageBox::SetNextAnswer(MessageBox::kOk);
        const Shown shown = JoinThroughWindow(*window, command);
        QVERIFY(!shown.opened);
        QCOMPARE(MessageBox::PendingAnswers(), 0);
        QCOMPARE(MessageBox::LastText(),
                 QStringLiteral("At Lease 2 Files are Required to Perform a Joining Task!"));
        QCOMPARE(MessageBox::LastCaption(), QStringLiteral("Not Enough Files"));
        QCOMPARE(MessageBox::LastIcon(), MessageIcon::Warning);
        QCOMPARE(window->List()->GetItemCount(), rowsAfter);
        QCOMPARE(window->Totals().nFileCount, rowsAfter);
    }

    // Join takes every row in list order, Join Selected the selected ones;
    // unusable rows are counted but left out.
    void rowsThatAreJoined_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QList<int>>("unusable");
        QTest::addColumn<QList<int>>("joined"); // indexes of m_files, in order
        // Rows: the files 3, 1, 2, 1 (0-based 2, 0, 1, 0).
        QTest::newRow("Join, every row")
            << int(ID_JOIN) << QList<int>{} << QList<int>{} << QList<int>{2, 0, 1, 0};
        QTest::newRow("Join Selected, three with one unusable")
            << int(ID_JOINSELECTED) << QList<int>{0, 1, 2} << QList<int>{1} << QList<int>{2, 1};
        QTest::newRow("Join, unusable rows skipped")
            << int(ID_JOIN) << QList<int>{} << QList<int>{0, 3} << QList<int>{0, 1};
    }

    void rowsThatAreJoined()
    {
        QFETCH(int, command);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, unusable);
        QFETCH(QList<int>, joined);
        const QString out = Home() + QStringLiteral("/rows-%1").arg(command * 10 + unusable.size());
        SaveTo(out, QStringLiteral("Joined"));
        auto window = Open();
        const QList<int> order{2, 0, 1, 0};
        for (int r = 0; r < order.size(); ++r)
            AddFileRow(*window, m_files[order[r]], m_recipes[size_t(order[r])], unusable.contains(r));
        Select(window->List(), selected);

        const Shown shown = JoinThroughWindow(*window, command);
        QVERIFY(shown.opened);
        QCOMPARE(shown.title, QStringLiteral("Finished Joining"));
        QStringList inputs;
        std::vector<FixtureSpec> recipes;
        for (int i : joined) {
            inputs << m_files[i];
            recipes.push_back(m_recipes[size_t(i)]);
        }
        CheckJoined(out + QStringLiteral("/Joined.mp3"), inputs, recipes);
    }

    // Every row unusable: the task runs with no file and says so.
    void allRowsUnusable()
    {
        SaveTo(Home() + QStringLiteral("/unusable-out"), QStringLiteral("None"));
        auto window = Open();
        AddFileRow(*window, m_files[0], m_recipes[0], true);
        AddFileRow(*window, m_files[1], m_recipes[1], true);
        const Shown shown = JoinThroughWindow(*window, ID_JOIN);
        QVERIFY(shown.opened);
        QVERIFY2(shown.log.contains(QStringLiteral("No usable file to join.")),
                 qPrintable(shown.log.join(u'\n')));
        QCOMPARE(shown.log.last(), QStringLiteral("Joining status: ERROR."));
        // A failed run keeps its buttons' captions.
        QCOMPARE(shown.pauseText, QStringLiteral("Pause"));
        QCOMPARE(shown.cancelText, QStringLiteral("Cancel"));
        QVERIFY(!QFileInfo::exists(Home() + QStringLiteral("/unusable-out/None.mp3")));
    }

    // "Save Files to": a missing folder is made, an existing file keeps its
    // bytes and the join gets a numbered name; an empty folder setting means
    // the default output folder and an empty name "Untitled", never the
    // current folder or a hidden ".mp3".
    void configuredOutput_data()
    {
        QTest::addColumn<QString>("folder"); // under the home; empty: none stored
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("expected"); // under the home
        QTest::newRow("missing folder") << "out/new/deeper"
                                        << "Untitled" << false << "out/new/deeper/Untitled.mp3";
        QTest::newRow("existing file") << "taken"
                                       << "Untitled" << true << "taken/Untitled (2).mp3";
        QTest::newRow("empty folder") << ""
                                      << "Mix" << false << "Music/Mix.mp3";
        QTest::newRow("empty name") << "named"
                                    << "" << false << "named/Untitled.mp3";
    }

    void configuredOutput()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(bool, existing);
        QFETCH(QString, expected);
        const QString home = Home() + u'/';
        QVERIFY(QDir(home + QStringLiteral("Music")).removeRecursively());
        QVERIFY(QDir().mkpath(home + QStringLiteral("Music")));
        const QString cwd = QDir::currentPath();
        const QString scratch = home + QStringLiteral("cwd");
        QVERIFY(QDir().mkpath(scratch));
        QVERIFY(QDir::setCurrent(scratch));
        SaveTo(folder.isEmpty() ? QString() : home + folder, name);
        const QString old = home + folder + QStringLiteral("/Untitled.mp3");
        if (existing) {
            QVERIFY(QDir().mkpath(home + folder));
            QFile file(old);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep me");
        }
        auto window = Open();
        AddAll(*window, m_files.mid(0, 2));

        const Shown shown = JoinThroughWindow(*window, ID_JOIN);
        QVERIFY(QDir::setCurrent(cwd));
        QVERIFY(shown.opened);
        QCOMPARE(shown.title, QStringLiteral("Finished Joining"));
        QCOMPARE(shown.destination, home + expected);
        CheckJoined(home + expected, m_files.mid(0, 2), {m_recipes[0], m_recipes[1]});
        if (existing)
            QCOMPARE(Bytes(old), QByteArray("keep me"));
        QCOMPARE(QDir(scratch).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
        QVERIFY(!QFileInfo::exists(home + QStringLiteral(".mp3")));
    }

    // "Always Ask": the chosen path is used as it stands; a cancelled dialog
    // opens no window; a source chosen as the output is refused and left
    // unchanged.
    void askedOutput()
    {
        g_Settings.SameAsSrc = 1;
        auto window = Open();
        AddAll(*window, m_files.mid(0, 2));

        FileDialog::SetNextAnswer(QStringList());
        Shown shown = JoinThroughWindow(*window, ID_JOIN);
        QVERIFY(!shown.opened);
        QCOMPARE(FileDialog::PendingAnswers(), 0);

        const QString chosen = Home() + QStringLiteral("/asked/Chosen.mp3");
        QVERIFY(QDir().mkpath(Home() + QStringLiteral("/asked")));
        FileDialog::SetNextAnswer({chosen});
        shown = JoinThroughWindow(*window, ID_JOIN);
        QCOMPARE(shown.title, QStringLiteral("Finished Joining"));
        CheckJoined(chosen, m_files.mid(0, 2), {m_recipes[0], m_recipes[1]});

        // The dialog's own question about replacing the file is answered Yes.
        const QByteArray source = Bytes(m_files[0]);
        FileDialog::SetNextAnswer({m_files[0]});
        MessageBox::SetNextAnswer(MessageBox::kYes);
        shown = JoinThroughWindow(*window, ID_JOIN);
        QVERIFY(shown.opened);
        QVERIFY(shown.title != QStringLiteral("Finished Joining"));
        QCOMPARE(shown.log.last(), QStringLiteral("Joining status: ERROR."));
        QCOMPARE(Bytes(m_files[0]), source);
    }

    // While the window is busy the command does nothing, without a word.
    void busyWindowIgnoresJoin()
    {
        auto window = Open();
        AddAll(*window, m_files);
        const int boxes = MessageBox::ShownCount();
        g_bListBusy.store(1);
        Shown shown = JoinThroughWindow(*window, ID_JOIN);
        g_bListBusy.store(0);
        QVERIFY(!shown.opened);
        QCOMPARE(MessageBox::ShownCount(), boxes);
    }
};

TARNWICK_TEST_GUI_MAIN(TestJoin)
#include "tst_join.moc"
