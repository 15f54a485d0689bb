// Stream figures of a file as the list and the command line read them.
#include "Fixtures.h"
#include "StreamReader.h"
#include "TestMain.h"

#include <QTemporaryDir>

#include <sys/stat.h>

// Every slot relies on initTestCase having set up g_hInfoDecoder.
class TestStreamReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    // A failure to open marks the test failed; the file is closed when f goes out of scope.
    void WriteBytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(InitInfoDecoder());
    }

    void cleanupTestCase() { ExitInfoDecoder(); }

    void figures_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("seconds");
        QTest::newRow("44100 stereo") << 44100 << 2 << 2.0;
        QTest::newRow("22050 mono") << 22050 << 1 << 1.5;
        QTest::newRow("48000 stereo short") << 48000 << 2 << 0.25;
        QTest::newRow("8000 mono") << 8000 << 1 << 3.0;
    }

    void figures()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(double, seconds);
        const FixtureSpec recipe{.rate = rate, .channels = channels, .seconds = seconds};
        // A non-ASCII file name checks that the path reaches the decoder intact.
        const QString path = Path("figures ü.mp3");
        QVERIFY(MakeMp3(path, recipe));
        CAudioFileInfo info;
        bool known = false;
        // No trouble text is requested here; known must come back true.
        QCOMPARE(ReadStreamFigures(g_hInfoDecoder, path, info, nullptr, &known), StreamOpenResult::Ok);
        QVERIFY(known);
        QCOMPARE(info.m_bUnusable, 0);
        QCOMPARE(info.m_nSampleRate, uint32_t(rate));
        QCOMPARE(info.m_nChannels, uint32_t(channels));
        // Files with an Info header report their exact length.
        QCOMPARE(info.m_nSamples, int64_t(recipe.Frames() * channels));
        // The duration is that same frame count divided by the rate, not rounded to whole seconds.
        QCOMPARE(info.m_dDuration, double(recipe.Frames()) / rate);
    }

    void unusable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("result");
        // NotReadable rows are missing entries or entries that are not regular files; Trouble rows
        // are regular files that the decoder rejects.
        QTest::newRow("missing") << Path("missing.mp3") << int(StreamOpenResult::NotReadable);
        QTest::newRow("directory") << Path("dir.mp3") << int(StreamOpenResult::NotReadable);
        QTest::newRow("named pipe") << Path("pipe.mp3") << int(StreamOpenResult::NotReadable);
        QTest::newRow("link to a device") << Path("zero.mp3") << int(StreamOpenResult::NotReadable);
        QTest::newRow("empty file") << Path("empty.mp3") << int(StreamOpenResult::Trouble);
        QTest::newRow("random bytes") << Path("random.mp3") << int(StreamOpenResult::Trouble);
    }

    void unusable()
    {
        QFETCH(QString, path);
        QFETCH(int, result);
        // Every row recreates all the fixtures, and mkpath, mkfifo and link leave an entry that
        // already exists as it is.
        QDir().mkpath(Path("dir.mp3"));
        ::mkfifo(QFile::encodeName(Path("pipe.mp3")).constData(), 0600);
        QFile::link(QStringLiteral("/dev/zero"), Path("zero.mp3"));
        WriteBytes(Path("empty.mp3"), QByteArray());
        QByteArray random;
        for (int i = 0; i < 20000; ++i) {
            // Multiplying by a large odd constant and shifting gives bytes that vary but are the
            // same on every run.
            random.append(char((i * 2654435761u) >> 13));
        }
        WriteBytes(Path("random.mp3"), random);

        CAudioFileInfo info;
        QString trouble;
        QCOMPARE(int(ReadStreamFigures(g_hInfoDecoder, path, info, &trouble)), result);
        // Every failure leaves the info unusable with a zero duration.
        QCOMPARE(info.m_bUnusable, 1);
        QCOMPARE(info.m_dDuration, 0.0);
        if (result == int(StreamOpenResult::Trouble)) {
            QVERIFY2(trouble.startsWith(QStringLiteral("Trouble with mpg123: ")), qPrintable(trouble));
        } else {
            // Only Trouble rows carry a message, which starts with the decoder library's name.
            QVERIFY(trouble.isEmpty());
        }
    }
};

TARNWICK_TEST_MAIN(TestStreamReader)
#include "tst_streamreader.moc"
