// The MP3 fixture maker of the test support library and tarnwick-mkfixture.
#include "Fixtures.h"
#include "TestMain.h"

#include <QProcess>
#include <QTemporaryDir>

#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <cmath>

using Signal = FixtureSpec::Signal;

// Registers the enum as a Qt metatype so that the data functions can add it as a column and QFETCH
// can read it back. Without this the typed column does not compile.
Q_DECLARE_METATYPE(FixtureSpec::Signal)

namespace {

// Text is converted through to8Bit(true), which gives UTF-8 bytes, and QString::fromStdString
// reads those bytes as UTF-8. Non-Latin text such as the umlaut in the artist therefore compares
// equal to the QString it came from.
QString FromTag(const TagLib::String& text)
{
    return QString::fromStdString(text.to8Bit(true));
}

// Returns the first frame with the given four-letter ID as text. It returns an empty string when
// the tag has no such frame, so a missing frame fails the comparison instead of reading past an
// empty list.
QString Id3v2Text(TagLib::ID3v2::Tag* tag, const char* id)
{
    const auto& frames = tag->frameListMap()[TagLib::ByteVector(id)];
    return frames.isEmpty() ? QString() : FromTag(frames.front()->toString());
}

// Returns an APE item's text, or an empty string if the key is absent.
QString ApeText(TagLib::APE::Tag* tag, const char* key)
{
    const auto& items = tag->itemListMap();
    // The mixed-case names the test passes, such as "Album Artist", are upper-cased before the
    // lookup so that they match the keys in the item map.
    const auto it = items.find(TagLib::String(key).upper());
    return it == items.end() ? QString() : FromTag(it->second.toString());
}

// Returns the whole file, or an empty array if the file cannot be opened.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// All tests share one temporary directory. A name reused by several data rows, such as
// "exact.mp3", is simply overwritten by each MakeMp3.
class TestFixtures : public QObject
{
    Q_OBJECT

private:
    // Deleted with the test object, together with every fixture written into it.
    QTemporaryDir m_dir;
    QString PathOf(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void decodesToExactLength_data();
    void decodesToExactLength();
    void sameSpecSameBytes();
    void withoutInfoHeaderDecodesLonger();
    void tagsReadBack();
    void refusesBadSpec_data();
    void refusesBadSpec();
    void signalLevels();
    void commandLineTool();
};

// Each row gives rate, channel count, seconds, signal and a constant bit rate. The expected length
// is the number of frames that the duration rounds to.
void TestFixtures::decodesToExactLength_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<Signal>("signal");
    QTest::addColumn<int>("bitrate");
    QTest::newRow("44100 stereo sine") << 44100 << 2 << 1.0 << Signal::Sine << 128;
    QTest::newRow("22050 mono noise") << 22050 << 1 << 0.73 << Signal::Noise << 64;
    QTest::newRow("48000 stereo sweep") << 48000 << 2 << 1.5 << Signal::Sweep << 192;
    QTest::newRow("8000 mono silence") << 8000 << 1 << 0.5 << Signal::Silence << 16;
    QTest::newRow("32000 stereo quiet at 96") << 32000 << 2 << 0.25 << Signal::QuietTone << 96;
    QTest::newRow("44100 at 96 stays 44100") << 44100 << 2 << 0.4 << Signal::Sine << 96;
    // Bit rates whose frames are too small for libmp3lame's own Info frame.
    QTest::newRow("44100 stereo at 32") << 44100 << 2 << 0.6 << Signal::Sweep << 32;
    QTest::newRow("8000 mono at 8") << 8000 << 1 << 0.9 << Signal::Sine << 8;
    QTest::newRow("24000 stereo at 48") << 24000 << 2 << 0.5 << Signal::Noise << 48;
}

void TestFixtures::decodesToExactLength()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(double, seconds);
    QFETCH(Signal, signal);
    QFETCH(int, bitrate);
    // Designated initialisers: every field not named keeps FixtureSpec's default.
    const FixtureSpec recipe{
        .rate = rate, .channels = channels, .seconds = seconds, .signal = signal, .bitrate = bitrate};
    const QString path = PathOf("exact.mp3");
    QString error;
    QVERIFY2(MakeMp3(path, recipe, &error), qPrintable(error));

    const DecodedAudio audio = DecodeMp3(path);
    QVERIFY2(audio.ok, qPrintable(audio.error));
    QCOMPARE(audio.rate, long(rate));
    QCOMPARE(audio.channels, channels);
    // The decoder must hand back exactly the requested frames with encoder delay and padding
    // removed. For example, 22050 × 0.73 = 16096.5, which rounds to 16097.
    QCOMPARE(audio.Frames(), std::llround(rate * seconds));
    const Mp3Scan scan = ScanMp3(path);
    QVERIFY2(scan.ok, qPrintable(scan.error));
    // The Info header's frame and byte counts must equal what the scan finds in the stream, and
    // the LAME tag must carry a nonzero delay and a valid CRC.
    QVERIFY(scan.hasInfoHeader);
    QCOMPARE(scan.infoFrames, scan.audioFrames);
    QCOMPARE(scan.infoBytes, scan.streamBytes);
    QVERIFY(scan.encoderDelay > 0);
    QVERIFY(scan.lameTagCrcOk);
    // Equal minimum and maximum at the requested rate prove every frame is constant bit rate at
    // exactly that rate.
    QCOMPARE(scan.minKbps, bitrate);
    QCOMPARE(scan.maxKbps, bitrate);
}

void TestFixtures::sameSpecSameBytes()
{
    // All three tag kinds are included, so the tag writers are also checked for giving the same
    // bytes each time.
    FixtureSpec recipe{.seconds = 0.3,
                       .signal = Signal::Noise,
                       .id3v2 = true,
                       .ape = true,
                       .id3v1 = true,
                       .artist = QStringLiteral("A")};
    QVERIFY(MakeMp3(PathOf("one.mp3"), recipe));
    QVERIFY(MakeMp3(PathOf("two.mp3"), recipe));
    // Only the seed changes, and that alone must change the file.
    recipe.seed = 2;
    QVERIFY(MakeMp3(PathOf("three.mp3"), recipe));
    QCOMPARE(ReadAll(PathOf("one.mp3")), ReadAll(PathOf("two.mp3")));
    QVERIFY(ReadAll(PathOf("one.mp3")) != ReadAll(PathOf("three.mp3")));

    // The two channels of noise are independent.
    const std::vector<float> signal = GenerateSignal(recipe);
    std::vector<float> left, right;
    // De-interleaves the samples into even (left) and odd (right) ones. The condition i + 1 < size
    // keeps an odd tail from being read past the end.
    for (size_t i = 0; i + 1 < signal.size(); i += 2) {
        left.push_back(signal[i]);
        right.push_back(signal[i + 1]);
    }
    // FirstDifference gives the index where the two sequences first differ, so 0 means the
    // channels differ from their very first sample.
    QCOMPARE(FirstDifference(left, right), 0LL);
}

void TestFixtures::withoutInfoHeaderDecodesLonger()
{
    // Only the Info header is switched off; every other field keeps its default.
    const FixtureSpec recipe{.seconds = 0.5, .infoHeader = false};
    const QString path = PathOf("noinfo.mp3");
    QVERIFY(MakeMp3(path, recipe));
    const Mp3Scan scan = ScanMp3(path);
    QVERIFY(scan.ok);
    QVERIFY(!scan.hasInfoHeader);
    const DecodedAudio audio = DecodeMp3(path);
    QVERIFY(audio.ok);
    // Encoder delay and padding stay in the decoded audio.
    QVERIFY(audio.Frames() > recipe.Frames());
}

void TestFixtures::tagsReadBack()
{
    const FixtureSpec recipe{.seconds = 0.5,
                             .id3v2 = true,
                             .ape = true,
                             .id3v1 = true,
                             .artist = QStringLiteral("Künstler"),
                             .albumArtist = QStringLiteral("Various Artists"),
                             .album = QStringLiteral("Album"),
                             .track = QStringLiteral("3/12"),
                             .title = QStringLiteral("Title"),
                             .genre = QStringLiteral("Rock"),
                             .date = QStringLiteral("2021-05-04"),
                             .comment = QStringLiteral("Comment")};
    const QString path = PathOf("tags.mp3");
    QString error;
    QVERIFY2(MakeMp3(path, recipe, &error), qPrintable(error));

    {
        // The second argument false makes TagLib read only the tags and not the audio properties.
        TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
        QVERIFY(file.isValid());
        QVERIFY(file.hasID3v2Tag() && file.hasAPETag() && file.hasID3v1Tag());
        TagLib::ID3v2::Tag* v2 = file.ID3v2Tag();
        // An ID3v2.4 tag is required; TDRC below is the 2.4 frame for the recording time.
        QCOMPARE(v2->header()->majorVersion(), 4u);
        QCOMPARE(Id3v2Text(v2, "TPE1"), recipe.artist);
        QCOMPARE(Id3v2Text(v2, "TPE2"), recipe.albumArtist);
        QCOMPARE(Id3v2Text(v2, "TALB"), recipe.album);
        QCOMPARE(Id3v2Text(v2, "TRCK"), recipe.track);
        QCOMPARE(Id3v2Text(v2, "TIT2"), recipe.title);
        QCOMPARE(Id3v2Text(v2, "TCON"), recipe.genre);
        QCOMPARE(Id3v2Text(v2, "TDRC"), recipe.date);
        QCOMPARE(FromTag(v2->comment()), recipe.comment);

        TagLib::APE::Tag* ape = file.APETag();
        QCOMPARE(ApeText(ape, "Artist"), recipe.artist);
        QCOMPARE(ApeText(ape, "Album Artist"), recipe.albumArtist);
        QCOMPARE(ApeText(ape, "Track"), recipe.track);
        // The APE Year item holds the full date string unchanged.
        QCOMPARE(ApeText(ape, "Year"), recipe.date);

        TagLib::ID3v1::Tag* v1 = file.ID3v1Tag();
        QCOMPARE(FromTag(v1->artist()), recipe.artist); // Latin-1 holds it
        QCOMPARE(FromTag(v1->genre()), recipe.genre);
        // ID3v1 keeps only numbers: 2021 from the date "2021-05-04" and 3 from "3/12".
        QCOMPARE(v1->year(), 2021u);
        QCOMPARE(v1->track(), 3u);
    }
    // The tags do not disturb decoding or the frame scan.
    const DecodedAudio audio = DecodeMp3(path);
    QVERIFY2(audio.ok, qPrintable(audio.error));
    // Tags before and after the audio must not change the decoded length.
    QCOMPARE(audio.Frames(), recipe.Frames());
    const Mp3Scan scan = ScanMp3(path);
    QVERIFY(scan.ok);
    // More than the 10-byte ID3v2 header, so at least one frame was written.
    QVERIFY(scan.id3v2Bytes > 10);
    QVERIFY(scan.trailingBytes > 128); // APE tag and ID3v1
    QVERIFY(scan.hasInfoHeader);
    QCOMPARE(scan.infoFrames, scan.audioFrames);
}

void TestFixtures::refusesBadSpec_data()
{
    // Each row breaks one field of an otherwise default spec.
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bitrate");
    QTest::newRow("three channels") << 44100 << 3 << 128;
    QTest::newRow("rate not MPEG") << 96000 << 2 << 128;
    QTest::newRow("zero bit rate") << 44100 << 2 << 0;
}

void TestFixtures::refusesBadSpec()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, bitrate);
    const FixtureSpec recipe{.rate = rate, .channels = channels, .bitrate = bitrate};
    QString error;
    QVERIFY(!MakeMp3(PathOf("bad.mp3"), recipe, &error));
    // A refusal must also explain itself through the error string.
    QVERIFY(!error.isEmpty());
    // A valid default spec still fails when the target folder does not exist.
    QVERIFY(!MakeMp3(m_dir.filePath(QStringLiteral("missing/folder/x.mp3")), FixtureSpec(), &error));
}

void TestFixtures::signalLevels()
{
    FixtureSpec recipe{.rate = 48000, .frequency = 1000};
    const std::vector<float> sine = GenerateSignal(recipe);
    // At 48000 Hz the generated signal has 96000 interleaved samples.
    QCOMPARE(long(sine.size()), 96000L);
    QVERIFY(std::fabs(PeakDb(sine, 2) - -6.0) < 0.01);
    // A sine's RMS lies 20·log10(√2) ≈ 3.0103 dB below its peak, here −6 − 3.0103 dB.
    QVERIFY(std::fabs(RmsDb(sine, 2) - (-6.0 - 3.0103)) < 0.01);
    recipe.signal = Signal::QuietTone;
    QVERIFY(std::fabs(PeakDb(GenerateSignal(recipe), 2, 0, -1, 1) - -50.0) < 0.01);
    recipe.signal = Signal::Silence;
    // All-zero samples give the −200 dB floor rather than minus infinity.
    QCOMPARE(RmsDb(GenerateSignal(recipe), 2), -200.0);
    recipe.signal = Signal::Sine;
    recipe.rightFrequency = 500;
    const std::vector<float> split = GenerateSignal(recipe);
    // Both signals agree at frame 0. Index 3 of the interleaved stereo data is frame 1 of the
    // right channel (1 × 2 + 1), the first sample where 500 Hz and 1000 Hz part.
    QCOMPARE(FirstDifference(split, sine, 0), 3LL); // frame 1, right channel
    // When one sequence is a prefix of the other, the result is the shorter length, here size − 2.
    QCOMPARE(FirstDifference(sine, std::vector<float>(sine.begin(), sine.end() - 2)),
             static_cast<long long>(sine.size() - 2));
}

void TestFixtures::commandLineTool()
{
    // Runs the tool built next to the test binaries.
    const QString tool = TestEnv::BinDir() + QStringLiteral("/tarnwick-mkfixture");
    const QString out = PathOf("cli.mp3");
    QProcess process;
    process.start(tool, {QStringLiteral("--rate"), QStringLiteral("22050"), QStringLiteral("--channels"),
                         QStringLiteral("1"), QStringLiteral("--seconds"), QStringLiteral("0.5"),
                         QStringLiteral("--signal"), QStringLiteral("noise"), QStringLiteral("--bitrate"),
                         QStringLiteral("48"), QStringLiteral("--id3v2"), QStringLiteral("--album-artist"),
                         QStringLiteral("Band"), out});
    // Waits for up to 60 seconds.
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const DecodedAudio audio = DecodeMp3(out);
    QVERIFY(audio.ok);
    QCOMPARE(audio.rate, 22050L);
    QCOMPARE(audio.channels, 1);
    // 22050 Hz × 0.5 s = 11025 frames, exact after the header trim.
    QCOMPARE(audio.Frames(), 11025LL);
    {
        TagLib::MPEG::File file(QFile::encodeName(out).constData(), false);
        QVERIFY(file.hasID3v2Tag());
        QCOMPARE(Id3v2Text(file.ID3v2Tag(), "TPE2"), QStringLiteral("Band"));
    }

    // Bad arguments and an empty argument list must all exit with code 2.
    const QList<QStringList> usageErrors = {
        {QStringLiteral("--signal"), QStringLiteral("square"), out},
        {QStringLiteral("--rate"), QStringLiteral("fast"), out},
        {QStringLiteral("--rate"), QStringLiteral("96000"), out},
        {QStringLiteral("--unknown"), out},
        {},
    };
    for (const QStringList& args : usageErrors) {
        process.start(tool, args);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 2);
    }
    // A valid command line with an output path that cannot be written exits with code 1, which
    // keeps it apart from usage errors.
    process.start(tool, {m_dir.filePath(QStringLiteral("missing/x.mp3"))});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 1);
}

TARNWICK_TEST_MAIN(TestFixtures)
#include "tst_fixtures.moc"
