// End-to-end joins with real MP3 files, libmpg123, libsox and lame_enc.so:
// same-format and mixed joins, levels, many short files, several tasks,
// awkward names, numbered outputs, Pause and Cancel.
#include "JoinHarness.h"
#include "JoinRings.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <cmath>
#include <ctime>

namespace {

// Returns the processor time the whole process has used so far, summed over all its threads, in
// seconds. pauseStopsEveryEncoderThread compares two readings taken 300 ms apart to tell whether
// the paused threads still run.
double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Reads a whole file into memory, or returns an empty array when the file cannot be opened for
// reading.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each slot runs real joins through CollectedJoin and then checks the collected messages, the
// run's counters and the written MP3 files. Every file is made inside the temporary folder that
// init() sets up.
class TestJoin : public QObject
{
    Q_OBJECT

private slots:
    // Qt calls init() before every test function, so each test gets a fresh, empty temporary
    // folder and cannot see the files of an earlier test.
    void init();
    void sameFormatJoin();
    void mixedJoinConvertsEveryFile();
    void quietToneKeepsItsLevel_data();
    void quietToneKeepsItsLevel();
    void manyShortFilesWithConversion();
    void severalTasksInOneRun();
    void awkwardNames();
    void numberedOutputName();
    void pauseAndResume();
    void pauseStopsEveryEncoderThread();
    void cancelMidJoin();

private:
    // Joins a file name to the current test's temporary folder.
    QString Path(const QString& name) const { return m_dir->filePath(name); }
    // One source file a recipe, named prefix0.mp3, prefix1.mp3, ...
    std::vector<CFileToBeJoin> MakeSources(const QString& prefix,
                                           const std::vector<FixtureSpec>& recipes) const
    {
        // The files keep the order of the recipes, so files[i] was made from recipes[i]. The tests
        // rely on this when they measure each input's part of the output.
        std::vector<CFileToBeJoin> files;
        for (size_t i = 0; i < recipes.size(); ++i) {
            files.push_back(
                MakeSource(Path(prefix + QString::number(i) + QStringLiteral(".mp3")), recipes[i]));
        }
        return files;
    }
    // Replacing this pointer in init() destroys the previous QTemporaryDir, which removes its
    // folder and everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestJoin::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Three 44.1 kHz stereo inputs of about 1.0, 0.5 and 0.73 s make a same-format join, so the task
// should copy frames instead of converting them.
void TestJoin::sameFormatJoin()
{
    const std::vector<FixtureSpec> recipes{{.rate = 44100, .channels = 2, .seconds = 1.0, .frequency = 440},
                                           {.rate = 44100, .channels = 2, .seconds = 0.5, .frequency = 660},
                                           {.rate = 44100, .channels = 2, .seconds = 0.73, .frequency = 880}};
    const std::vector<CFileToBeJoin> files = MakeSources(QStringLiteral("in"), recipes);
    const QString output = Path(QStringLiteral("joined.mp3"));
    CollectedJoin runner;
    runner.Add(files, output);
    QVERIFY(!runner.run->m_arrTasks[0].m_bConvert);
    QVERIFY(runner.Run());
    QVERIFY2(runner.Ok(), qPrintable(runner.collector.Texts().join(u'\n')));

    // The lines of a one-task run, in order, then the end.
    const QStringList texts = runner.collector.Texts();
    // Exactly four log lines are expected: the start, the destination, the timing line ending in a
    // speed such as "12.3x.", and the status line.
    QCOMPARE(texts.size(), 4);
    QCOMPARE(texts[0], QStringLiteral("Start a new joining task."));
    QCOMPARE(texts[1], QStringLiteral("Destination: ") + output + u'.');
    QVERIFY(texts[2].startsWith(QStringLiteral("Time elapsed ")));
    QVERIFY(texts[2].endsWith(QStringLiteral("x.")));
    QCOMPARE(texts[3], QStringLiteral("Joining status: OK."));
    QCOMPARE(runner.collector.titles,
             (QStringList{QStringLiteral("Joining 1/3"), QStringLiteral("Joining 2/3"),
                          QStringLiteral("Joining 3/3")}));
    QCOMPARE(runner.collector.destinations, QStringList{output});
    QVERIFY(runner.collector.timerStarted);

    // Every value was encoded, and the last progress shows the end.
    QCOMPARE(runner.run->m_nRunEncoded.load(), runner.run->m_nRunTotal.load());
    QVERIFY(!runner.collector.progress.empty());
    QCOMPARE(runner.collector.progress.back().fRun, 100.0f);
    QCOMPARE(runner.collector.progress.back().fTask, 100.0f);
    QCOMPARE(runner.collector.progressAfterDone, 0);
    // The run's length must equal the summed input frames at 44100 Hz within 1 ms, which is about
    // 2.23 s for these recipes.
    QVERIFY(std::fabs(runner.run->m_fRunSeconds.load() - double(SumFrames(recipes)) / 44100.0) < 1e-3);

    // CBR at 128 kbit/s with an Info header that counts the frames; decoded,
    // exactly the inputs back to back.
    const Mp3Scan scan = ScanMp3(output);
    QVERIFY2(scan.ok, qPrintable(scan.error));
    QCOMPARE(scan.rate, 44100L);
    QCOMPARE(scan.channels, 2);
    QCOMPARE(scan.minKbps, 128);
    QCOMPARE(scan.maxKbps, 128);
    QVERIFY(scan.hasInfoHeader);
    QCOMPARE(scan.infoFrames, scan.audioFrames);
    const DecodedAudio joined = DecodeMp3(output);
    QVERIFY(joined.ok);
    QCOMPARE(joined.Frames(), SumFrames(recipes));

    // Each input's tone sits where it belongs, at its level (one more MP3
    // generation costs a little).
    long long first = 0;
    for (size_t i = 0; i < recipes.size(); ++i) {
        const DecodedAudio input = DecodeMp3(files[i].m_strPath);
        const long long frames = recipes[i].Frames();
        // RmsDb takes a start frame and a frame count. Leaving out 2000 frames at each end keeps
        // the encoder's edges out of the measurement. For the 0.5 s file that means frames 2000 up
        // to 20050, a window of about 18050 frames.
        const double inputDb = RmsDb(input.samples, 2, 2000, frames - 4000);
        const double outputDb = RmsDb(joined.samples, 2, first + 2000, frames - 4000);
        QVERIFY2(std::fabs(inputDb - outputDb) < 1.0, qPrintable(QString::number(outputDb - inputDb)));
        // Sample-aligned: what the second encoding changed is far below the
        // signal (an offset of one sample at 880 Hz would not be).
        std::vector<float> difference(input.samples.size());
        for (size_t v = 0; v < difference.size(); ++v) {
            // The joined audio is interleaved stereo, so the input that starts at frame first
            // begins at value first * 2. The loop runs over all of this input's values, both
            // channels.
            difference[v] = joined.samples[size_t(first) * 2 + v] - input.samples[v];
        }
        const double differenceDb = RmsDb(difference, 2, 2000, frames - 4000);
        // A second MP3 generation only adds a little noise. A residue more than 20 dB below the
        // signal shows that the file landed on the right sample.
        QVERIFY2(differenceDb < inputDb - 20.0,
                 qPrintable(QStringLiteral("%1 %2").arg(differenceDb).arg(inputDb)));
        first += frames;
    }
}

void TestJoin::mixedJoinConvertsEveryFile()
{
    // Mixed rates and channel counts force a conversion. The highest rate, 48000 Hz, and the
    // larger channel count, 2, become the output format.
    const std::vector<FixtureSpec> recipes{{.rate = 44100, .channels = 2, .seconds = 0.8, .frequency = 500},
                                           {.rate = 22050, .channels = 1, .seconds = 0.6, .frequency = 300},
                                           {.rate = 48000, .channels = 2, .seconds = 0.7, .frequency = 700}};
    const std::vector<CFileToBeJoin> files = MakeSources(QStringLiteral("mix"), recipes);
    const QString output = Path(QStringLiteral("mixed.mp3"));
    CollectedJoin runner;
    runner.Add(files, output);
    const CConversionTask& task = runner.run->m_arrTasks[0];
    QCOMPARE(task.m_nOutputRate, 48000u);
    QCOMPARE(task.m_nOutputChannels, 2u);
    QVERIFY(task.m_bConvert);
    QVERIFY(runner.Run());
    QVERIFY2(runner.Ok(), qPrintable(runner.collector.Texts().join(u'\n')));

    const Mp3Scan scan = ScanMp3(output);
    QVERIFY(scan.ok);
    QCOMPARE(scan.rate, 48000L);
    QCOMPARE(scan.channels, 2);
    QCOMPARE(scan.infoFrames, scan.audioFrames);
    const DecodedAudio joined = DecodeMp3(output);
    QVERIFY(joined.ok);
    // Each file's length at 48 kHz, within a frame of rounding per file.
    long long expected = 0;
    for (const FixtureSpec& recipe : recipes) {
        // Expected length at 48 kHz: 0.8 s gives 38400 frames, 0.6 s at 22050 Hz gives 13230
        // frames and so 28800, and 0.7 s gives 33600, for about 100800 frames in all.
        expected += std::llround(double(recipe.Frames()) * 48000.0 / recipe.rate);
    }
    // Three frames of slack, one frame of rounding for each of the three files.
    QVERIFY2(std::llabs(joined.Frames() - expected) <= 3,
             qPrintable(QStringLiteral("%1 vs %2").arg(joined.Frames()).arg(expected)));
    const long long encoded = (long long)runner.run->m_nRunEncoded.load();
    // The counters hold values, not frames. Six values are the same three frames of two channels
    // each.
    QVERIFY(std::llabs(encoded - (long long)runner.run->m_nRunTotal.load()) <= 6);

    // The mono file reaches both channels at its level, after the rate change.
    const long long monoStart = std::llround(recipes[0].Frames() * 48000.0 / 44100.0);
    const long long monoFrames = std::llround(recipes[1].Frames() * 48000.0 / 22050.0);
    // The source is mono, so it is measured with one channel over its own frame range.
    const double inputDb = RmsDb(DecodeMp3(files[1].m_strPath).samples, 1, 2000, recipes[1].Frames() - 4000);
    for (int channel = 0; channel < 2; ++channel) {
        // The extra argument measures a single channel, so the two loop passes check left and
        // right separately. Leaving out 4000 frames at each end keeps the neighbouring files and
        // the rate change out of the window.
        const double outputDb = RmsDb(joined.samples, 2, monoStart + 4000, monoFrames - 8000, channel);
        QVERIFY2(std::fabs(inputDb - outputDb) < 1.0, qPrintable(QString::number(outputDb - inputDb)));
    }
}

void TestJoin::quietToneKeepsItsLevel_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("freqIndex");
    QTest::newRow("same format") << 44100 << 2 << 0;
    // freqIndex 8 picks the output rate, which per the row's note is 44100 Hz. The 22050 Hz mono
    // fixture must therefore be resampled, while its channel count is kept.
    QTest::newRow("converted") << 22050 << 1 << 8; // to 44100 Hz, automatic channels (mono)
}

void TestJoin::quietToneKeepsItsLevel()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, freqIndex);
    const FixtureSpec recipe{.rate = rate,
                             .channels = channels,
                             .seconds = 1.5,
                             .signal = FixtureSpec::Signal::QuietTone,
                             .frequency = 1000};
    const CFileToBeJoin file = MakeSource(Path(QStringLiteral("quiet.mp3")), recipe);
    const QString output = Path(QStringLiteral("quiet-joined.mp3"));
    CollectedJoin runner;
    // The same file twice makes a join of two identical halves, so the level over the whole output
    // should match the input's level.
    runner.Add({file, file}, output, 0, freqIndex);
    QVERIFY(runner.Run());
    QVERIFY(runner.Ok());

    const DecodedAudio input = DecodeMp3(file.m_strPath);
    const DecodedAudio joined = DecodeMp3(output);
    QVERIFY(input.ok && joined.ok);
    const double inputDb = RmsDb(input.samples, input.channels, 4000, input.Frames() - 8000);
    // With integer division this is 1 for the same-format row and 2 for 22050 to 44100 Hz. The
    // input's frame window is scaled by it to cover the same stretch of the output.
    const long long scale = joined.rate / input.rate;
    const double outputDb =
        RmsDb(joined.samples, joined.channels, 4000 * scale, (input.Frames() - 8000) * scale);
    // Checks that the fixture really is quiet, between -56 and -50 dB, so the next check tests a
    // low level and not an ordinary one.
    QVERIFY2(inputDb < -50.0 && inputDb > -56.0, qPrintable(QString::number(inputDb)));
    QVERIFY2(std::fabs(outputDb - inputDb) < 1.0,
             qPrintable(QStringLiteral("%1 %2").arg(inputDb).arg(outputDb)));
}

void TestJoin::manyShortFilesWithConversion()
{
    const CFileToBeJoin mono = MakeSource(Path(QStringLiteral("short-mono.mp3")),
                                          {.rate = 22050, .channels = 1, .seconds = 0.1, .frequency = 300});
    const CFileToBeJoin stereo = MakeSource(Path(QStringLiteral("short-stereo.mp3")),
                                            {.rate = 44100, .channels = 2, .seconds = 0.1, .frequency = 600});
    std::vector<CFileToBeJoin> files;
    // Even indices take the mono file and odd ones the stereo file, so every one of the 199
    // junctions changes both rate and channel count.
    for (int i = 0; i < 200; ++i) {
        files.push_back(i % 2 ? stereo : mono);
    }
    const QString output = Path(QStringLiteral("many.mp3"));
    CollectedJoin runner;
    runner.Add(files, output);
    QVERIFY(runner.run->m_arrTasks[0].m_bConvert);
    QVERIFY(runner.Run());
    QVERIFY(runner.Ok());
    // Not one value lost at any of the 199 junctions or at the end.
    QCOMPARE(runner.run->m_nRunEncoded.load(), runner.run->m_nRunTotal.load());
    const DecodedAudio joined = DecodeMp3(output);
    // The check divides the value count by two, so it counts on a two-channel output.
    QCOMPARE(joined.Frames(), (long long)(runner.run->m_nRunTotal.load() / 2));
}

void TestJoin::severalTasksInOneRun()
{
    const FixtureSpec monoRecipe{.rate = 32000, .channels = 1, .seconds = 0.5};
    const FixtureSpec stereoRecipe{.rate = 44100, .channels = 2, .seconds = 0.4};
    const CFileToBeJoin a = MakeSource(Path(QStringLiteral("a.mp3")), monoRecipe);
    const CFileToBeJoin b = MakeSource(Path(QStringLiteral("b.mp3")), stereoRecipe);
    CollectedJoin runner;
    runner.Add({a, a}, Path(QStringLiteral("first.mp3")));
    runner.Add({b, a}, Path(QStringLiteral("second.mp3")));
    QVERIFY(runner.Run());
    // OnDone arrives once for the whole run, while each task writes its own status line.
    QCOMPARE(runner.collector.doneCount, 1);
    const QStringList texts = runner.collector.Texts();
    QCOMPARE(texts.count(QStringLiteral("Joining status: OK.")), 2);
    // Two tasks of four lines each, then a line of 99 dashes and the total time line, make ten
    // lines.
    QCOMPARE(texts.size(), 10);
    QCOMPARE(texts[8], QString(99, u'-'));
    QVERIFY(texts[9].startsWith(QStringLiteral("Total time elapsed ")));
    QCOMPARE(runner.run->m_nRunEncoded.load(), runner.run->m_nRunTotal.load());
    // The first task stays at 32 kHz mono; the second is 44.1 kHz stereo.
    QCOMPARE(DecodeMp3(Path(QStringLiteral("first.mp3"))).Frames(), 2 * monoRecipe.Frames());
    // The mono file is resampled from 32000 to 44100 Hz. 16000 frames become exactly 22050, so an
    // exact comparison is possible.
    QCOMPARE(DecodeMp3(Path(QStringLiteral("second.mp3"))).Frames(),
             stereoRecipe.Frames() + FramesAt(monoRecipe, 44100));
}

void TestJoin::awkwardNames()
{
    // The folder and file names mix spaces, both quote marks and non-ASCII letters, and both must
    // pass unchanged through every step to the decoder and encoder.
    const QString folder = Path(QStringLiteral("Mü sik \"q\" 'x'"));
    QVERIFY(QDir().mkpath(folder));
    const FixtureSpec stereo{.rate = 44100, .channels = 2, .seconds = 0.3};
    const FixtureSpec mono{.rate = 44100, .channels = 1, .seconds = 0.3};
    const CFileToBeJoin a = MakeSource(folder + QStringLiteral("/Ä b 'c' \"d\".mp3"), stereo);
    const CFileToBeJoin b = MakeSource(folder + QStringLiteral("/日本 語.mp3"), mono);
    // The output folder does not exist yet, two levels deep.
    const QString output = Path(QStringLiteral("ø ut/\"neu\" ß/Jöin 'ed' \"x\".mp3"));
    CollectedJoin runner;
    runner.Add({a, b}, output);
    QVERIFY(runner.Run());
    QVERIFY2(runner.Ok(), qPrintable(runner.collector.Texts().join(u'\n')));
    const Mp3Scan scan = ScanMp3(output);
    QVERIFY(scan.ok);
    QVERIFY(scan.hasInfoHeader);
    QCOMPARE(scan.infoFrames, scan.audioFrames);
    // The inputs have the same rate but different channel counts, yet the decoded length must
    // still be the plain sum of the two.
    QCOMPARE(DecodeMp3(output).Frames(), SumFrames({stereo, mono}));
}

void TestJoin::numberedOutputName()
{
    const FixtureSpec recipe{.rate = 44100, .channels = 2, .seconds = 0.2};
    const CFileToBeJoin a = MakeSource(Path(QStringLiteral("a.mp3")), recipe);
    const QString output = Path(QStringLiteral("Untitled.mp3"));
    // An existing file with the output's name, whose content must survive the run.
    QFile existing(output);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();

    CollectedJoin runner;
    runner.run->m_Settings.SameAsSrc = 0; // the path came from the output folder setting
    runner.Add({a}, output);
    QVERIFY(runner.Run());
    QVERIFY(runner.Ok());
    const QString numbered = Path(QStringLiteral("Untitled (2).mp3"));
    // Instead of overwriting, the run reports and writes the next numbered name, "Untitled
    // (2).mp3".
    QCOMPARE(runner.collector.destinations, QStringList{numbered});
    QVERIFY(runner.collector.HasLine(QStringLiteral("Destination: ") + numbered + u'.', LOG_INFO));
    QCOMPARE(DecodeMp3(numbered).Frames(), recipe.Frames());
    QVERIFY(existing.open(QIODevice::ReadOnly));
    // The first file still holds its original eight bytes.
    QCOMPARE(existing.readAll(), QByteArray("keep me"));
}

void TestJoin::pauseAndResume()
{
    // Longer than the decode ring holds, so the decoder has to wait too.
    const FixtureSpec recipe{.rate = 44100, .channels = 2, .seconds = 14.0, .bitrate = 64};
    const CFileToBeJoin a = MakeSource(Path(QStringLiteral("long.mp3")), recipe);
    const QString output = Path(QStringLiteral("paused.mp3"));
    CollectedJoin runner;
    runner.Add({a}, output);
    QVERIFY(runner.Start());
    // Pausing right after Start means no value is encoded before the pause takes effect.
    runner.run->SetPaused(true);

    // Paused from the start: the decode ring fills up, nothing is encoded
    // and no progress arrives.
    QVERIFY(WaitUntil([] { return g_pDecodeRing->Free() < 4608; }, 120000));
    const size_t progressWhilePaused = runner.collector.progress.size();
    // Waiting 300 ms while paused must change neither the encoded count nor the number of progress
    // messages.
    QTest::qWait(300);
    QCOMPARE(runner.run->m_nRunEncoded.load(), 0ull);
    QCOMPARE(runner.collector.progress.size(), progressWhilePaused);
    QVERIFY(!runner.collector.ended);

    runner.run->SetPaused(false);
    QVERIFY(runner.Finish());
    QVERIFY(runner.Ok());
    // The percentages only ever grew.
    float last = 0.0f;
    // fRun may repeat a value but must never drop, and it has to end at exactly 100.
    for (const JoinPercents& p : runner.collector.progress) {
        QVERIFY(p.fRun >= last);
        last = p.fRun;
    }
    QCOMPARE(last, 100.0f);
    QCOMPARE(DecodeMp3(output).Frames(), recipe.Frames());
}

void TestJoin::pauseStopsEveryEncoderThread()
{
    // Two encoder threads and short segments: after Pause the segments in
    // flight finish and then the whole process rests until Resume; the
    // output is the one a single encoder makes.
    auto restore = qScopeGuard([] {
        qunsetenv("TARNWICK_ENCODER_THREADS");
        qunsetenv("TARNWICK_ENCODER_SEGMENT_FRAMES");
    });
    // 49 frames is one padding cycle at 44100 Hz, the shortest segment length allowed at that
    // rate. It gives many segment seams for the two threads to split.
    qputenv("TARNWICK_ENCODER_SEGMENT_FRAMES", "49");
    const FixtureSpec recipe{.rate = 44100, .channels = 2, .seconds = 40.0, .bitrate = 64};
    const CFileToBeJoin a = MakeSource(Path(QStringLiteral("long.mp3")), recipe);
    // With one encoder thread the same input and settings produce the reference output that the
    // paused two-thread run must reproduce.
    qputenv("TARNWICK_ENCODER_THREADS", "1");
    const QString single = Path(QStringLiteral("single.mp3"));
    CollectedJoin one;
    one.Add({a}, single);
    QVERIFY(one.Run());
    QVERIFY(one.Ok());

    qputenv("TARNWICK_ENCODER_THREADS", "2");
    const QString output = Path(QStringLiteral("paused.mp3"));
    CollectedJoin runner;
    runner.Add({a}, output);
    QVERIFY(runner.Start());
    // Pausing only after the first values are encoded makes the pause land in the middle of the
    // encoding.
    QVERIFY(WaitUntil([&] { return runner.run->m_nRunEncoded.load() > 0; }));
    runner.run->SetPaused(true);

    // Settled once 300 ms pass with less than 15 ms of processor time spent
    // (the paused threads only look at the flag ten times a second).
    bool settled = false;
    double before = ProcessCpuSeconds();
    // The loop makes up to 100 tries of 300 ms, about 30 s in all. It stops at the first interval
    // in which the process used less than 15 ms of processor time.
    for (int i = 0; i < 100 && !settled; ++i) {
        QTest::qWait(300);
        const double now = ProcessCpuSeconds();
        settled = now - before < 0.015;
        before = now;
    }
    QVERIFY2(settled, "the paused join kept using the processor");
    const uint64_t encoded = runner.run->m_nRunEncoded.load();
    QTest::qWait(300);
    // Once settled, the encoded count must not move during a further 300 ms.
    QCOMPARE(runner.run->m_nRunEncoded.load(), encoded);
    QVERIFY(!runner.collector.ended);

    runner.run->SetPaused(false);
    QVERIFY(runner.Finish());
    QVERIFY(runner.Ok());
    // Pausing while segments were in flight must not change the stream. The output has to be byte
    // for byte the single-thread file.
    QCOMPARE(ReadAll(output), ReadAll(single));
}

void TestJoin::cancelMidJoin()
{
    const FixtureSpec recipe{.rate = 44100, .channels = 2, .seconds = 30.0, .bitrate = 64};
    const CFileToBeJoin a = MakeSource(Path(QStringLiteral("long.mp3")), recipe);
    const CFileToBeJoin b =
        MakeSource(Path(QStringLiteral("short.mp3")), {.rate = 22050, .channels = 1, .seconds = 1.0});
    const QString output = Path(QStringLiteral("cancelled.mp3"));
    CollectedJoin runner;
    runner.Add({a, b}, output);
    QVERIFY(runner.Start());
    // The second input is in another format, so the task converts. Waiting until encoding has
    // started makes the stop arrive mid-join.
    QVERIFY(WaitUntil([&] { return runner.run->m_nRunEncoded.load() > 0; }));
    // As the window's Cancel does it: pause while asking, then stop and wait.
    runner.run->SetPaused(true);
    runner.run->RequestStop();
    // Waits up to 10 s for the run's threads to end after the stop request.
    QVERIFY(runner.run->WaitForThreads(10000));
    QVERIFY(runner.Finish());
    // A stopped run sends no OnDone, and its last log line is the status line logged as an error.
    QCOMPARE(runner.collector.doneCount, 0);
    QCOMPARE(runner.collector.Texts().last(), QStringLiteral("Joining status: ERROR."));
    QCOMPARE(runner.collector.logs.back().kind, int(LOG_ERROR));
    // The output was closed normally: a valid stream with its header.
    const Mp3Scan scan = ScanMp3(output);
    QVERIFY(scan.ok);
    QVERIFY(scan.hasInfoHeader);
    QVERIFY(scan.audioFrames > 0);
    // Fewer decoded frames than the 30 s first input alone shows that the join really stopped
    // partway.
    QVERIFY(DecodeMp3(output).Frames() < recipe.Frames());
}

TARNWICK_TEST_MAIN(TestJoin)
#include "tst_join.moc"
