// tarnwick-join end to end, as a user runs it: exit codes, messages, files.
#include "Fixtures.h"
#include "TestMain.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <unistd.h>

namespace {

// exitCode stays −1 when the program crashed, was killed or did not finish in time.
struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

QString JoinProgram()
{
    return TestEnv::BinDir() + QStringLiteral("/tarnwick-join");
}

// Starts the program with env and, when workDir is given, in that working directory, so relative
// paths on the command line resolve there. It waits up to 120 s for the program to finish.
Result RunJoin(const QStringList& args, const QString& workDir = QString(),
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty()) {
        p.setWorkingDirectory(workDir);
    }
    p.start(JoinProgram(), args);
    p.waitForFinished(120000);
    // A crash or timeout is reported as −1 rather than as the exit code of an abnormal run.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestJoinCli : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Three inputs are made once in initTestCase and shared by all slots: 1.0 s and 0.5 s at 44100
    // Hz stereo, and 0.5 s at 22050 Hz mono with a non-ASCII name.
    QString m_a, m_b, m_mono;

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Logs the fixture's error text instead of stopping, and returns the path either way.
    QString Make(const QString& name, int rate, int channels, double seconds)
    {
        FixtureSpec recipe;
        recipe.rate = rate;
        recipe.channels = channels;
        recipe.seconds = seconds;
        QString error;
        const QString path = Path(name);
        if (!MakeMp3(path, recipe, &error)) {
            qWarning("%s", qPrintable(error));
        }
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_a = Make(QStringLiteral("a.mp3"), 44100, 2, 1.0);
        m_b = Make(QStringLiteral("b b.mp3"), 44100, 2, 0.5);
        m_mono = Make(QStringLiteral("ü mono.mp3"), 22050, 1, 0.5);
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        // Each row gives the text stderr must contain: the missing part, or the rejected value in
        // quotes.
        QTest::newRow("no input") << QStringList{QStringLiteral("-o"), QStringLiteral("x.mp3")} << "no input";
        QTest::newRow("no output") << QStringList{QStringLiteral("a.mp3")} << "-o OUTPUT";
        QTest::newRow("bad bit rate")
            << QStringList{QStringLiteral("-b"), QStringLiteral("100"), QStringLiteral("-o"),
                           QStringLiteral("x.mp3"), QStringLiteral("a.mp3")}
            << "'100'";
        QTest::newRow("bad channels") << QStringList{QStringLiteral("--channels=quad"), QStringLiteral("-o"),
                                                     QStringLiteral("x.mp3"), QStringLiteral("a.mp3")}
                                      << "'quad'";
        QTest::newRow("bad rate") << QStringList{QStringLiteral("--rate"), QStringLiteral("44000"),
                                                 QStringLiteral("-o"), QStringLiteral("x.mp3"),
                                                 QStringLiteral("a.mp3")}
                                  << "'44000'";
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--fast"), QStringLiteral("-o"),
                                                       QStringLiteral("x.mp3"), QStringLiteral("a.mp3")}
                                        << "'--fast'";
        QTest::newRow("no threads") << QStringList{QStringLiteral("--threads=0"), QStringLiteral("-o"),
                                                   QStringLiteral("x.mp3"), QStringLiteral("a.mp3")}
                                    << "'0'";
        QTest::newRow("threads not a number")
            << QStringList{QStringLiteral("--threads"), QStringLiteral("all"), QStringLiteral("-o"),
                           QStringLiteral("x.mp3"), QStringLiteral("a.mp3")}
            << "'all'";
        // With -o as the last argument, the option has no value.
        QTest::newRow("missing value")
            << QStringList{QStringLiteral("a.mp3"), QStringLiteral("-o")} << "'-o'";
    }

    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        // Runs in m_dir, where a.mp3 exists, so the fault in the row is the only one.
        const Result r = RunJoin(args, m_dir.path());
        // Usage errors exit with 2 and print nothing on stdout.
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(named), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    void help()
    {
        const Result r = RunJoin({QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith(QStringLiteral("Usage: tarnwick-join")));
    }

    void joinsAndPrintsSummary()
    {
        const QString out = Path(QStringLiteral("joined.mp3"));
        const Result r = RunJoin({QStringLiteral("-o"), out, m_a, m_b});
        QCOMPARE(r.exitCode, 0);
        // The summary is path, length to three decimals, rate, channels and bitrate, separated by
        // tabs; 1.0 s + 0.5 s gives 1.500 s.
        QCOMPARE(r.out, QStringLiteral("%1\t1.500 s\t44100 Hz\t2\t128 kbps\n").arg(out));
        QVERIFY(r.err.contains(QStringLiteral("info: Joining status: OK.")));
        // Decoding the result gives 1.5 s × 44100 = 66150 frames.
        QCOMPARE(DecodeMp3(out).Frames(), 66150LL);
        // Without config the command line creates no Config.ini.
        QVERIFY(!QFile::exists(QDir::homePath() + QStringLiteral("/.config/Tarnwick/Config.ini")));
    }

    void threadCountKeepsTheFile()
    {
        // Segments of 49 frames put several seams into these 8 s.
        const QString longer = Make(QStringLiteral("long.mp3"), 44100, 2, 8.0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Short encoder segments; the output must be byte-identical whatever the thread count.
        env.insert(QStringLiteral("TARNWICK_ENCODER_SEGMENT_FRAMES"), QStringLiteral("49"));
        QByteArray first;
        for (const char* threads : {"1", "2", "3"}) {
            const QString out = Path(QStringLiteral("threads-%1.mp3").arg(QLatin1String(threads)));
            const Result r = RunJoin({QStringLiteral("-q"), QStringLiteral("--threads"),
                                      QLatin1String(threads), QStringLiteral("-o"), out, longer, m_a},
                                     QString(), env);
            QCOMPARE(r.exitCode, 0);
            QFile file(out);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // Only the first file is also decoded: 8 s + 1 s gives 9 × 44100 frames.
            if (first.isEmpty()) {
                first = bytes;
                QCOMPARE(DecodeMp3(out).Frames(), 9LL * 44100);
            }
            // Later runs are compared with the first file, and a mismatch names the thread count
            // that differs.
            QVERIFY2(bytes == first, threads);
        }
    }

    void optionsAndQuiet()
    {
        const QString out = Path(QStringLiteral("mono.mp3"));
        // Joins a 44100 Hz stereo input and a 22050 Hz mono one into 22050 Hz mono at 64 kbps.
        // With -q, stderr must be empty while the summary still goes to stdout.
        const Result r = RunJoin({QStringLiteral("-q"), QStringLiteral("--overwrite"), QStringLiteral("-b"),
                                  QStringLiteral("64"), QStringLiteral("--channels"), QStringLiteral("mono"),
                                  QStringLiteral("--rate"), QStringLiteral("22050"), QStringLiteral("-o"),
                                  out, m_a, m_mono});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        // 1.0 s + 0.5 s still totals 1.500 s after conversion.
        QCOMPARE(r.out, QStringLiteral("%1\t1.500 s\t22050 Hz\t1\t64 kbps\n").arg(out));
    }

    void storedSettingsApplyWhenNotGiven()
    {
        const QString configDir = QDir::homePath() + QStringLiteral("/.config/Tarnwick");
        QDir().mkpath(configDir);
        QFile config(configDir + QStringLiteral("/Config.ini"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The values are stored as indices; the output must be 48000 Hz at 192 kbps even though
        // the command line gives neither.
        config.write("[MP3]\nLameBits=13\nFreq=9\n");
        config.close();
        const QString out = Path(QStringLiteral("stored.mp3"));
        const Result r = RunJoin({QStringLiteral("--overwrite"), QStringLiteral("-o"), out, m_a});
        // Removed right after the run and before any check, so a failing comparison cannot leave
        // it behind for later slots.
        QFile::remove(config.fileName());
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.endsWith(QStringLiteral("\t48000 Hz\t2\t192 kbps\n")), qPrintable(r.out));
    }

    void existingOutputGetsNumberedName()
    {
        const QString out = Path(QStringLiteral("twice.mp3"));
        QCOMPARE(RunJoin({QStringLiteral("-o"), out, m_a}).exitCode, 0);
        // The second run has no --overwrite, so it writes "twice (2).mp3" and prints that path.
        const Result r = RunJoin({QStringLiteral("-o"), out, m_b});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.startsWith(Path(QStringLiteral("twice (2).mp3")) + QLatin1Char('\t')),
                 qPrintable(r.out));
        // The first file is untouched and still holds a.mp3's 1 s, 44100 frames.
        QCOMPARE(DecodeMp3(out).Frames(), 44100LL);
    }

    void relativeOutput()
    {
        // Both -o and the input are relative and resolve against the working directory, while the
        // printed path is absolute.
        const Result r = RunJoin({QStringLiteral("--overwrite"), QStringLiteral("-o"),
                                  QStringLiteral("rel.mp3"), QStringLiteral("a.mp3")},
                                 m_dir.path());
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith(Path(QStringLiteral("rel.mp3")) + QLatin1Char('\t')));
    }

    void outputThatIsAnInputIsRefused()
    {
        const QString copy = Path(QStringLiteral("self.mp3"));
        QFile::copy(m_a, copy);
        const QByteArray before = [&] {
            QFile f(copy);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // Using the same path as both the output and an input is refused even with --overwrite,
        // and the file keeps its bytes.
        const Result r = RunJoin({QStringLiteral("--overwrite"), QStringLiteral("-o"), copy, copy, m_b});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains(QStringLiteral("error: Joining status: ERROR.")));
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void unusableInputs()
    {
        const QString garbage = Path(QStringLiteral("garbage.mp3"));
        QFile g(garbage);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(QByteArray(5000, '\x5a'));
        g.close();
        const QString missing = Path(QStringLiteral("missing.mp3"));
        const QString out = Path(QStringLiteral("skip.mp3"));

        // Without --skip-unusable, one bad input stops the join: exit 1, every bad input reported,
        // and no output file.
        Result r = RunJoin({QStringLiteral("-o"), out, m_a, missing, garbage});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains(QStringLiteral("error: %1: no such file").arg(missing)));
        QVERIFY(r.err.contains(QStringLiteral("error: %1: ").arg(garbage)));
        QVERIFY(!QFile::exists(out));

        // The folder itself is added as one more unusable input.
        r = RunJoin({QStringLiteral("--skip-unusable"), QStringLiteral("-o"), out, m_a, missing, garbage,
                     m_dir.path()});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.contains(QStringLiteral("warning: skipped %1: no such file").arg(missing)));
        QVERIFY(r.err.contains(QStringLiteral("warning: skipped %1: not a regular file").arg(m_dir.path())));
        // Only a.mp3 is joined, giving 1.000 s.
        QVERIFY(r.out.startsWith(out + QStringLiteral("\t1.000 s")));
    }

    void onlyUnusableInputsJoinNothing()
    {
        const QString out = Path(QStringLiteral("none.mp3"));
        // Every input is unusable, so nothing is left to join even with --skip-unusable.
        const Result r = RunJoin({QStringLiteral("--skip-unusable"), QStringLiteral("-o"), out,
                                  Path(QStringLiteral("nothing.mp3"))});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains(QStringLiteral("error: Joining status: ERROR.")));
        QVERIFY(!QFile::exists(out));
    }

    void listPrintsTheListCells()
    {
        const QString garbage = Path(QStringLiteral("list-garbage.mp3"));
        QFile g(garbage);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(QByteArray(3000, '\x33'));
        g.close();

        // --list prints a header line and then one line per input, each with 18 tab-separated
        // cells; index 15 is Frequency and index 16 is Channel.
        Result r = RunJoin({QStringLiteral("--list"), m_a, m_mono});
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(
            lines[0],
            QStringLiteral("Name\tPath\tType\tTag\tArtist\tAlbum Artist\tAlbum\tTrack\tTitle\tGenre\t"
                           "Date\tComment\tSize(MB)\tLast Modified\tDuration\tFrequency\tChannel\tBitrate"));
        const QStringList mono = lines[2].split(QLatin1Char('\t'));
        QCOMPARE(mono.size(), 18);
        QCOMPARE(mono[0], QStringLiteral("ü mono.mp3"));
        // The path cell is the folder with a trailing slash.
        QCOMPARE(mono[1], m_dir.path() + QLatin1Char('/'));
        QCOMPARE(mono[15], QStringLiteral("22050 Hz"));
        QCOMPARE(mono[16], QStringLiteral("1 (Mono)"));

        // A file the decoder rejects still gets a row, with "Unknown" in its third cell, and makes
        // the run exit with 1.
        r = RunJoin({QStringLiteral("--list"), m_a, garbage});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("error: Trouble with mpg123: ")), qPrintable(r.err));
        QCOMPARE(
            r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(2).split(QLatin1Char('\t')).value(2),
            QStringLiteral("Unknown"));
    }

    void terminateActsAsCancel()
    {
        // A 240 s input joined to itself keeps the run going long enough to stop it part way.
        const QString longInput = Make(QStringLiteral("long.mp3"), 44100, 2, 240.0);
        const QString out = Path(QStringLiteral("cancelled.mp3"));
        QProcess p;
        p.start(JoinProgram(),
                {QStringLiteral("--overwrite"), QStringLiteral("-o"), out, longInput, longInput});
        QVERIFY(p.waitForStarted());
        // Wait until the join is under way, then stop it as Ctrl+C would.
        QString err;
        // Polls stderr for up to 200 × 50 ms, about 10 s, until "Destination:" appears.
        for (int i = 0; i < 200 && !err.contains(QStringLiteral("Destination:")); ++i) {
            p.waitForReadyRead(50);
            err += QString::fromUtf8(p.readAllStandardError());
        }
        QVERIFY2(err.contains(QStringLiteral("Destination:")), qPrintable(err));
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(30000));
        err += QString::fromUtf8(p.readAllStandardError());
        // After SIGTERM the process must exit normally with code 1 rather than die from the
        // signal, and must print no summary.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(err.contains(QStringLiteral("error: Joining status: ERROR.")), qPrintable(err));
        QVERIFY(p.readAllStandardOutput().isEmpty());
        // The output file is still on disk after the cancel.
        QVERIFY(QFile::exists(out));
    }
};

TARNWICK_TEST_MAIN(TestJoinCli)
#include "tst_joincli.moc"
