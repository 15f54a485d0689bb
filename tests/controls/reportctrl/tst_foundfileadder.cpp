// Adding found files to the list from a loader thread while the user sorts:
// every row keeps its own texts and record, and the totals add up.
#include "CReportCtrl.h"
#include "Fixtures.h"
#include "FoundFileAdder.h"
#include "HostHooks.h"
#include "ReportLayoutBlocks.h"
#include "StreamReader.h"
#include "TestGuiMain.h"

#include <QTemporaryDir>

#include <atomic>
#include <thread>

// Builds 42 generated MP3 files and one 4096-byte file of a single repeated byte in a temporary
// folder, summing the megabytes and seconds each should add to the list totals.
// rowsStayWholeWhileSorting then feeds every path through AddFoundFile on a std::thread while the
// GUI thread keeps re-sorting the same list by frequency, flipping direction on each pass and
// pumping events. After the join, it shows pending rows and checks the row and file counts, both
// totals, exactly one mpg123 error box, and that each row's name, frequency cell and owner record
// still agree. initTestCase must run first because it fills m_paths and the expected totals.
class TestFoundFileAdder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Every fixture path in creation order, with the bad file last; only the loader thread reads
    // it during the sort test.
    QStringList m_paths;
    // Size in MB (bytes / 1048576) of all 43 files, the bad file included.
    double m_expectedMB = 0;
    // Playing time of the 42 good files only; the bad file adds no seconds.
    double m_expectedSeconds = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(InitInfoDecoder());
        const int rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
        // The recipe cycles through rates, channel counts and lengths; for example i = 9 gives
        // rate 16000, 2 channels and 0.2 + 0.05 * 4 = 0.4 s.
        for (int i = 0; i < 42; ++i) {
            const FixtureSpec recipe{
                .rate = rates[i % 7], .channels = 1 + i % 2, .seconds = 0.2 + 0.05 * (i % 5), .bitrate = 32};
            // A two-digit index and the rate, e.g. "09 r16000.mp3"; the rate is later read back
            // from the text after the last 'r'.
            const QString path =
                m_dir.filePath(QStringLiteral("%1 r%2.mp3").arg(i, 2, 10, QLatin1Char('0')).arg(recipe.rate));
            QVERIFY(MakeMp3(path, recipe));
            m_paths << path;
            m_expectedMB += double(QFileInfo(path).size()) / 1048576.0;
            // The expected time comes from the frame count, not from recipe.seconds, so it matches
            // whatever rounding the frame count carries.
            m_expectedSeconds += double(recipe.Frames()) / recipe.rate;
        }
        // One file libmpg123 rejects: counted, not timed.
        const QString bad = m_dir.filePath(QStringLiteral("zz bad.mp3"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x11'));
        f.close();
        m_paths << bad;
        m_expectedMB += 4096 / 1048576.0;
    }

    void cleanupTestCase() { ExitInfoDecoder(); }

    void rowsStayWholeWhileSorting()
    {
        CReportCtrl list;
        QVERIFY(list.Create(nullptr, 1));
        list.InsertListColumns(ReadColumnBlock(QByteArray(), DefaultListColumnWidths()));
        list.show();
        CFileListTotals totals;
        std::atomic<int> shown{0};
        // Counts only the mpg123 error boxes and answers Ok, so no box waits for a user while the
        // loader runs.
        SetMessageBoxHook([&shown](const QString& text, MessageIcon) {
            if (text.startsWith(QStringLiteral("Trouble with mpg123: "))) {
                ++shown;
            }
            return kAnswerOk;
        });

        std::atomic<bool> done{false};
        std::thread loader([&] {
            CReportCtrl::WorkerRun run([] { return false; });
            // Starts at -1 and is passed to every AddFoundFile call in the loop, so all the files
            // share one value.
            int iconCache = -1;
            for (const QString& path : std::as_const(m_paths)) {
                AddFoundFile(list, totals, FoundFileOf(path), iconCache);
            }
            done = true;
        });
        bool ascending = true;
        while (!done) {
            list.m_aSortKeys = {{COL_FREQUENCY, ascending ? 1 : 0}};
            // Sorts whatever rows exist so far while the loader is still appending; processEvents
            // below lets queued work from the loader run.
            list.SortRange(0, list.GetItemCount() - 1, true);
            ascending = !ascending;
            QCoreApplication::processEvents();
        }
        loader.join();
        SetMessageBoxHook({});
        // Brings in any rows still held back, so the count below covers every added file.
        list.ShowPendingRows();

        QCOMPARE(list.GetItemCount(), int(m_paths.size()));
        QCOMPARE(totals.m_nFileCount, int(m_paths.size()));
        QVERIFY(qAbs(totals.m_dTotalMB - m_expectedMB) < 1e-9);
        QVERIFY(qAbs(totals.m_dTotalSeconds - m_expectedSeconds) < 1e-6);
        // Exactly one box, for the bad file.
        QCOMPARE(shown.load(), 1);
        for (int row = 0; row < list.GetItemCount(); ++row) {
            const CAudioFileInfo* record = list.GetRowOwnerData(row);
            QVERIFY(record);
            const QString name = list.GetCellText(row, COL_NAME);
            if (name == QLatin1String("zz bad.mp3")) {
                QCOMPARE(record->m_bUnusable, 1);
                QCOMPARE(list.GetCellText(row, COL_TYPE), QStringLiteral("Unknown"));
                continue;
            }
            // The file name carries the rate it was made with.

            QCOMPARE(name.section(QLatin1Char('r'), -1).section(QLatin1Char('.'), 0, 0).toUInt(),
                     record->m_nSampleRate);
            // The cell text must match the rate of the record owning that row, so a sort that
            // split a row's texts from its record fails here.
            QCOMPARE(list.GetCellText(row, COL_FREQUENCY),
                     QStringLiteral("%1 Hz").arg(record->m_nSampleRate));
        }
    }
};

TARNWICK_TEST_GUI_MAIN(TestFoundFileAdder)
#include "tst_foundfileadder.moc"
