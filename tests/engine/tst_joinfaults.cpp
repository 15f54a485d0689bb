// Joins that meet bad input or failures: missing, broken and replaced
// sources, outputs that cannot be made or would overwrite a source, the
// encoder library missing or failing, a full disk, and a task with no file.
#include "JoinHarness.h"

#include <QTemporaryDir>

#include <random>
#include <unistd.h>

// Each test slot makes its sources with MakeSource in a fresh temporary folder, runs one join
// through CollectedJoin, then checks the log lines and their kinds, the last status line,
// doneCount and the output file.
class TestJoinFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void missingSourceStopsTheRun();
    void brokenSourceIsLeftOut_data();
    void brokenSourceIsLeftOut();
    void truncatedSourceJoinsWhatItHolds();
    void formatChangeInsideAFileWarns();
    void outputFolderCannotBeCreated_data();
    void outputFolderCannotBeCreated();
    void outputCannotBeCreated();
    void outputIsASource_data();
    void outputIsASource();
    void outputIsASourceWithNumberedNames();
    void encoderLibraryProblems_data();
    void encoderLibraryProblems();
    void encoderCallFails_data();
    void encoderCallFails();
    void fullDisk();
    void taskWithNoFile();

private:
    // Resolves a name inside the folder made by init, so it may only be used once init has run for
    // the current test or data row.
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    static void WriteBytes(const QString& path, const QByteArray& bytes);
    static QByteArray ReadBytes(const QString& path);
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before every test function and every data row, so each case starts in an empty folder;
// replacing m_dir drops the previous QTemporaryDir, which removes that folder with its contents.
void TestJoinFaults::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestJoinFaults::cleanup()
{
    // encoderLibraryProblems and encoderCallFails point the encoder folder elsewhere and set the
    // stub failure variable; both are reset after every test, so a later test loads the normal
    // encoder and no call fails on purpose.
    SetEncoderFolder(TestEnv::BinDir());
    qunsetenv("TARNWICK_STUB_FAIL");
}

// A failed QVERIFY or QCOMPARE here returns from this helper only: the test is marked failed, but
// the calling test goes on.
void TestJoinFaults::WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives an empty array when the file cannot be opened, so a comparison with earlier bytes fails
// instead of reading a missing file.
QByteArray TestJoinFaults::ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestJoinFaults::missingSourceStopsTheRun()
{
    const FixtureSpec first{.rate = 44100, .channels = 2, .seconds = 2.0};
    const CFileToBeJoin a = MakeSource(Path(QStringLiteral("a.mp3")), first);
    // The source is made for real, so its listed rate, channels and sample count are valid;
    // deleting it afterwards makes the failure appear only when the run opens it.
    CFileToBeJoin gone =
        MakeSource(Path(QStringLiteral("gone.mp3")), {.rate = 44100, .channels = 2, .seconds = 1.0});
    QVERIFY(QFile::remove(gone.m_strPath));
    const QString output = Path(QStringLiteral("out.mp3"));
    CollectedJoin runner;
    // The missing file is second of three: the run stops there, so the title stays at "Joining
    // 2/3" and the output holds at most the first file's frames.
    runner.Add({a, gone, a}, output);
    QVERIFY(runner.Run());

    const QStringList texts = runner.collector.Texts();
    QVERIFY2(runner.collector.HasLine(QStringLiteral("File Error: No such file or directory"), LOG_ERROR),
             qPrintable(texts.join(u'\n')));
    QVERIFY(runner.collector.HasLine(QStringLiteral("Source: ") + gone.m_strPath, LOG_ERROR));
    QCOMPARE(texts.last(), QStringLiteral("Joining status: ERROR."));
    QCOMPARE(runner.collector.doneCount, 0);
    QCOMPARE(runner.collector.titles.last(), QStringLiteral("Joining 2/3"));
    // What was encoded until then is a closed, valid stream.
    const Mp3Scan scan = ScanMp3(output);
    QVERIFY(scan.ok);
    QVERIFY(scan.hasInfoHeader);
    QVERIFY(DecodeMp3(output).Frames() <= first.Frames());
}

void TestJoinFaults::brokenSourceIsLeftOut_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line");
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    for (char& byte : noise) {
        byte = char(random() & 0xFF);
    }
    QTest::newRow("random bytes") << noise << QStringLiteral("Invalid Format!");
    QTest::newRow("0-byte file") << QByteArray() << QStringLiteral("Invalid Format!");
    // Replaced since it was listed: now a 22.05 kHz mono MP3.
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.mp3"));
    MakeSource(other, {.rate = 22050, .channels = 1, .seconds = 0.5});
    QTest::newRow("another format now") << ReadBytes(other) << QStringLiteral("Invalid Format!");
}

void TestJoinFaults::brokenSourceIsLeftOut()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    const FixtureSpec recipe{.rate = 44100, .channels = 2, .seconds = 0.6};
    const CFileToBeJoin good = MakeSource(Path(QStringLiteral("good.mp3")), recipe);
    // Listed as if it were a 44.1 kHz stereo MP3.
    CFileToBeJoin broken = good;
    broken.m_strPath = Path(QStringLiteral("broken.mp3"));
    WriteBytes(broken.m_strPath, bytes);
    const QString output = Path(QStringLiteral("out.mp3"));
    CollectedJoin runner;
    runner.Add({good, broken, good}, output);
    QVERIFY(runner.Run());

    const QStringList texts = runner.collector.Texts();
    QVERIFY2(runner.collector.HasLine(line, LOG_ERROR), qPrintable(texts.join(u'\n')));
    // indexOf finds the first matching line; the line after it must name the broken file and have
    // the same error kind.
    const int reason = int(texts.indexOf(line));
    QCOMPARE(texts.value(reason + 1), QStringLiteral("Source: ") + broken.m_strPath);
    QCOMPARE(runner.collector.logs[size_t(reason + 1)].kind, int(LOG_ERROR));
    // The other files are joined in full, yet the task reports the loss.
    QCOMPARE(texts.last(), QStringLiteral("Joining status: ERROR."));
    QCOMPARE(runner.collector.doneCount, 0);
    // Only the two good copies reach the output, each in full; nothing of the broken source is
    // counted.
    QCOMPARE(DecodeMp3(output).Frames(), 2 * recipe.Frames());
}

void TestJoinFaults::truncatedSourceJoinsWhatItHolds()
{
    const FixtureSpec recipe{.rate = 44100, .channels = 2, .seconds = 1.0};
    const CFileToBeJoin good = MakeSource(Path(QStringLiteral("good.mp3")), recipe);
    CFileToBeJoin cut = good;
    // The copy keeps good's listed length but holds only the first half of its bytes.
    cut.m_strPath = Path(QStringLiteral("cut.mp3"));
    const QByteArray bytes = ReadBytes(good.m_strPath);
    WriteBytes(cut.m_strPath, bytes.left(bytes.size() / 2));
    const QString output = Path(QStringLiteral("out.mp3"));
    CollectedJoin runner;
    runner.Add({cut, good}, output);
    QVERIFY(runner.Run());
    QVERIFY2(runner.collector.CountKind(LOG_ERROR) == 0, qPrintable(runner.collector.Texts().join(u'\n')));
    const long long frames = DecodeMp3(output).Frames();
    // The output must be longer than one file and a quarter, so part of the cut file was joined,
    // yet shorter than two files, so the cut file was not filled up to its listed length.
    QVERIFY(frames > recipe.Frames() + recipe.Frames() / 4);
    QVERIFY(frames < 2 * recipe.Frames());
}

void TestJoinFaults::formatChangeInsideAFileWarns()
{
    // A file that turns from 44.1 kHz stereo into 22.05 kHz mono: what came
    // before the change is joined, with a warning that names the file.
    const FixtureSpec stereo{.rate = 44100, .channels = 2, .seconds = 1.0, .infoHeader = false};
    // Neither fixture gets an info header, so the concatenation below is just frames of one format
    // followed by frames of another.
    const FixtureSpec mono{.rate = 22050, .channels = 1, .seconds = 1.0, .infoHeader = false};
    const CFileToBeJoin first = MakeSource(Path(QStringLiteral("first.mp3")), stereo);
    const CFileToBeJoin second = MakeSource(Path(QStringLiteral("second.mp3")), mono);
    CFileToBeJoin changing = first;
    changing.m_strPath = Path(QStringLiteral("changing.mp3"));
    WriteBytes(changing.m_strPath, ReadBytes(first.m_strPath) + ReadBytes(second.m_strPath));

    const QString output = Path(QStringLiteral("out.mp3"));
    CollectedJoin runner;
    // Both entries are listed as 44.1 kHz stereo, as the first fixture is.
    runner.Add({first, changing}, output);
    QVERIFY(runner.Run());
    const QStringList texts = runner.collector.Texts();
    int warning = -1;
    // The loop keeps the index of the last warning that matches, not the first.
    for (size_t i = 0; i < runner.collector.logs.size(); ++i) {
        if (runner.collector.logs[i].kind == LOG_WARNING &&
            runner.collector.logs[i].text.startsWith(QStringLiteral("Trouble with mpg123: "))) {
            warning = int(i);
        }
    }
    QVERIFY2(warning >= 0, qPrintable(texts.join(u'\n')));
    QCOMPARE(texts.value(warning + 1), QStringLiteral("Source: ") + changing.m_strPath);
    QCOMPARE(runner.collector.logs[size_t(warning + 1)].kind, int(LOG_WARNING));
    // A warning only: the task is still OK and holds both stereo parts.
    QVERIFY(runner.Ok());
    const long long frames = DecodeMp3(output).Frames();
    // At least both stereo parts must be there; the upper bound allows up to four frames of 1152
    // samples beyond them, the sample count of one MPEG-1 Layer III frame.
    QVERIFY(frames >= 2 * stereo.Frames());
    QVERIFY(frames < 2 * stereo.Frames() + 4 * 1152);
}

void TestJoinFaults::outputFolderCannotBeCreated_data()
{
    QTest::addColumn<QString>("folder");
    // A regular file cannot hold a folder, so creating "sub" below it fails.
    QTest::newRow("below a file") << QStringLiteral("file.txt/sub");
    // Folders cannot be created under /proc on Linux.
    QTest::newRow("pseudo file system") << QStringLiteral("/proc/tarnwick-test/sub");
}

void TestJoinFaults::outputFolderCannotBeCreated()
{
    QFETCH(QString, folder);
    WriteBytes(Path(QStringLiteral("file.txt")), "x");
    // Relative rows are placed inside the temporary folder; the absolute /proc row is used as it
    // stands.
    if (!folder.startsWith(u'/')) {
        folder = Path(folder);
    }
    const CFileToBeJoin a =
        MakeSource(Path(QStringLiteral("a.mp3")), {.rate = 44100, .channels = 2, .seconds = 0.2});
    CollectedJoin runner;
    runner.Add({a}, folder + QStringLiteral("/out.mp3"));
    QVERIFY(runner.Run());
    // The log must hold exactly this one line, so the task ends before any source is read and no
    // status line follows.
    QCOMPARE(runner.collector.Texts(),
             QStringList{QStringLiteral("Fail to create folder ") + folder + QStringLiteral(" !")});
    QCOMPARE(runner.collector.logs[0].kind, int(LOG_ERROR));
    QCOMPARE(runner.collector.doneCount, 0);
}

void TestJoinFaults::outputCannotBeCreated()
{
    const CFileToBeJoin a =
        MakeSource(Path(QStringLiteral("a.mp3")), {.rate = 44100, .channels = 2, .seconds = 0.2});
    const QString output = Path(QStringLiteral("a folder.mp3"));
    // A folder takes the output's name, so opening that path as a file fails.
    QVERIFY(QDir().mkpath(output));
    CollectedJoin runner;
    runner.Add({a}, output);
    QVERIFY(runner.Run());
    QVERIFY(runner.collector.HasLine(QStringLiteral("Error creating file ") + output, LOG_ERROR));
    QCOMPARE(runner.collector.Texts().last(), QStringLiteral("Joining status: ERROR."));
    QCOMPARE(runner.collector.doneCount, 0);
}

void TestJoinFaults::outputIsASource_data()
{
    QTest::addColumn<QString>("how");
    // Each row reaches b's bytes through the output path: directly, through a hard link or through
    // a symbolic link.
    QTest::newRow("same path") << QStringLiteral("same");
    QTest::newRow("hard link") << QStringLiteral("hard");
    QTest::newRow("symbolic link") << QStringLiteral("soft");
}

void TestJoinFaults::outputIsASource()
{
    QFETCH(QString, how);
    const CFileToBeJoin a =
        MakeSource(Path(QStringLiteral("a.mp3")), {.rate = 44100, .channels = 2, .seconds = 0.3});
    const CFileToBeJoin b = MakeSource(Path(QStringLiteral("b.mp3")),
                                       {.rate = 44100, .channels = 2, .seconds = 0.3, .frequency = 880});
    // Kept to show at the end that the failed join left b's bytes unchanged.
    const QByteArray before = ReadBytes(b.m_strPath);
    QString output = b.m_strPath;
    if (how == QLatin1String("hard")) {
        output = Path(QStringLiteral("link.mp3"));
        // A hard link is a second name for the same file, so comparing paths alone cannot tell
        // that it is b.
        QCOMPARE(::link(QFile::encodeName(b.m_strPath).constData(), QFile::encodeName(output).constData()),
                 0);
    } else if (how == QLatin1String("soft")) {
        output = Path(QStringLiteral("link.mp3"));
        QVERIFY(QFile::link(b.m_strPath, output));
    }
    CollectedJoin runner; // the path as the user chose it: no numbered name
    runner.Add({a, b}, output);
    QVERIFY(runner.Run());
    QVERIFY(runner.collector.HasLine(QStringLiteral("Error creating file ") + output, LOG_ERROR));
    QCOMPARE(runner.collector.Texts().last(), QStringLiteral("Joining status: ERROR."));
    QCOMPARE(runner.collector.doneCount, 0);
    QCOMPARE(ReadBytes(b.m_strPath), before);
}

void TestJoinFaults::outputIsASourceWithNumberedNames()
{
    const FixtureSpec recipe{.rate = 44100, .channels = 2, .seconds = 0.3};
    const CFileToBeJoin a = MakeSource(Path(QStringLiteral("a.mp3")), recipe);
    const QByteArray before = ReadBytes(a.m_strPath);
    CollectedJoin runner;
    // With SameAsSrc at 0 the test expects the join to be written to the numbered name "a
    // (2).mp3", leaving a itself untouched.
    runner.run->m_Settings.SameAsSrc = 0;
    runner.Add({a, a}, a.m_strPath);
    QVERIFY(runner.Run());
    QVERIFY(runner.Ok());
    QCOMPARE(ReadBytes(a.m_strPath), before);
    QCOMPARE(DecodeMp3(Path(QStringLiteral("a (2).mp3"))).Frames(), 2 * recipe.Frames());
}

void TestJoinFaults::encoderLibraryProblems_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("box");
    // The first row looks in an empty folder, so no encoder library is found; the second uses a
    // stub library that lacks an entry point.
    QTest::newRow("missing") << QStringLiteral("empty") << QStringLiteral("Error loading lame_enc.so")
                             << QStringLiteral("Error Loading Lame_enc.so");
    QTest::newRow("an entry point missing")
        << TestEnv::BinDir() + QStringLiteral("/stub-encoder-missing")
        << QStringLiteral("Unable to get LAME interfaces") << QStringLiteral("Unable to Get LAME Interfaces");
}

void TestJoinFaults::encoderLibraryProblems()
{
    QFETCH(QString, folder);
    QFETCH(QString, line);
    QFETCH(QString, box);
    // The empty folder lives in the per-test folder, whose path is not known when the rows are
    // built, so it is made here.
    if (folder == QLatin1String("empty")) {
        folder = Path(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(folder));
    }
    // Made before the run starts, so the message box asked for by the encode thread is recorded.
    MessageBoxRecorder boxes;
    const CFileToBeJoin a =
        MakeSource(Path(QStringLiteral("a.mp3")), {.rate = 44100, .channels = 2, .seconds = 0.5});
    const QString output = Path(QStringLiteral("out.mp3"));
    CollectedJoin runner;
    runner.Add({a, a}, output);
    // Set after the task is added and before Start: the encoder library is loaded by the running
    // join, not by Add.
    SetEncoderFolder(folder);
    QVERIFY(runner.Start());
    QVERIFY(runner.Finish());
    QVERIFY2(runner.collector.HasLine(line, LOG_ERROR), qPrintable(runner.collector.Texts().join(u'\n')));
    QCOMPARE(runner.collector.Texts().last(), QStringLiteral("Joining status: ERROR."));
    QCOMPARE(runner.collector.doneCount, 0);
    const auto shown = boxes.Boxes();
    // Exactly one box must be shown, with the error icon, though the task lists the file twice.
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown[0].first, box);
    QVERIFY(shown[0].second == MessageIcon::Error);
    // The failure comes before the output file is made, so nothing is left on disk.
    QVERIFY(!QFileInfo::exists(output));
}

void TestJoinFaults::encoderCallFails_data()
{
    QTest::addColumn<QByteArray>("step");
    QTest::addColumn<QString>("line");
    // Each row names the encoder call the failing stub is told to fail, and the log line that must
    // report it.
    QTest::newRow("stream not opened")
        << QByteArray("init") << QStringLiteral("Error opening encoding stream (2)");
    QTest::newRow("chunk not encoded") << QByteArray("chunk") << QStringLiteral("beEncodeChunk() failed (6)");
    QTest::newRow("flush failed") << QByteArray("deinit") << QStringLiteral("beExitStream failed (6)");
}

void TestJoinFaults::encoderCallFails()
{
    QFETCH(QByteArray, step);
    QFETCH(QString, line);
    // Set before Start so the stub sees it when the run calls it; cleanup clears it again.
    qputenv("TARNWICK_STUB_FAIL", step);
    const CFileToBeJoin a =
        MakeSource(Path(QStringLiteral("a.mp3")), {.rate = 44100, .channels = 2, .seconds = 0.5});
    const QString output = Path(QStringLiteral("out.mp3"));
    CollectedJoin runner;
    runner.Add({a, a}, output);
    SetEncoderFolder(TestEnv::BinDir() + QStringLiteral("/stub-encoder-failing"));
    QVERIFY(runner.Start());
    QVERIFY(runner.Finish());
    QVERIFY2(runner.collector.HasLine(line, LOG_ERROR), qPrintable(runner.collector.Texts().join(u'\n')));
    QCOMPARE(runner.collector.Texts().last(), QStringLiteral("Joining status: ERROR."));
    QCOMPARE(runner.collector.doneCount, 0);
}

void TestJoinFaults::fullDisk()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) {
        // /dev/full opens as a file, but every write to it fails because the device reports no
        // space left.
        QSKIP("no /dev/full");
    }
    const CFileToBeJoin a =
        MakeSource(Path(QStringLiteral("a.mp3")), {.rate = 44100, .channels = 2, .seconds = 3.0});
    CollectedJoin runner;
    runner.Add({a}, QStringLiteral("/dev/full"));
    QVERIFY(runner.Run());
    QVERIFY2(runner.collector.HasLine(QStringLiteral("Output file write error"), LOG_ERROR),
             qPrintable(runner.collector.Texts().join(u'\n')));
    // The write error must be logged once, not once for each chunk that fails to be written.
    QCOMPARE(runner.collector.Texts().count(QStringLiteral("Output file write error")), 1);
    QCOMPARE(runner.collector.Texts().last(), QStringLiteral("Joining status: ERROR."));
    QCOMPARE(runner.collector.doneCount, 0);
}

void TestJoinFaults::taskWithNoFile()
{
    const QString output = Path(QStringLiteral("nothing.mp3"));
    CollectedJoin runner;
    runner.Add({}, output);
    // Even with no file the task gets two output channels, checked before the run starts.
    QCOMPARE(runner.run->m_arrTasks[0].m_nOutputChannels, 2u);
    QVERIFY(runner.Run());
    const QStringList texts = runner.collector.Texts();
    // Exactly four lines; only the last two are checked, the error and the final status.
    QCOMPARE(texts.size(), 4);
    QCOMPARE(texts[2], QStringLiteral("No usable file to join."));
    QCOMPARE(runner.collector.logs[2].kind, int(LOG_ERROR));
    QCOMPARE(texts[3], QStringLiteral("Joining status: ERROR."));
    QCOMPARE(runner.collector.doneCount, 0);
    QVERIFY(!QFileInfo::exists(output));
    // With nothing to encode the totals are zero, yet no progress value may be infinite or NaN.
    for (const JoinPercents& p : runner.collector.progress) {
        QVERIFY(std::isfinite(p.fRun) && std::isfinite(p.fTask));
    }
}

TARNWICK_TEST_MAIN(TestJoinFaults)
#include "tst_joinfaults.moc"
