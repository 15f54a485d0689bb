// lame_enc.so through its entry points, loaded the way the join engine loads it;
// the results are decoded with libmpg123 and compared with what went in.
#include "BladeEnc.h"
#include "Fixtures.h"
#include "SegmentPlan.h"
#include "TestMain.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <dlfcn.h>
#include <thread>

namespace {

using Config = std::array<unsigned char, BE_CONFIG_SIZE>;

// The record as the engine fills it.
Config MakeConfig(int rate, int mode, int kbps)
{
    // Starts from a cleared record and sets only these fields. refusesBadRecord corrupts one field
    // of this baseline at a time, so the baseline itself must be accepted.
    Config c;
    BeClearConfig(c.data());
    BePutInt32(c.data(), BE_OFS_SAMPLE_RATE, rate);
    BePutInt32(c.data(), BE_OFS_MODE, mode);
    BePutInt32(c.data(), BE_OFS_BITRATE, kbps);
    BePutInt32(c.data(), BE_OFS_PRESET, BE_PRESET_NONE);
    BePutInt32(c.data(), BE_OFS_MPEG_VERSION, 1);
    // Asks for the Info header placeholder. infoHeader turns this flag off to test a stream made
    // without one.
    BePutInt32(c.data(), BE_OFS_WRITE_VBR_HEADER, 1);
    BePutInt32(c.data(), BE_OFS_NO_RESERVOIR, 1);
    BePutInt16(c.data(), BE_OFS_QUALITY, BeQualityWord(9));
    return c;
}

// Entry points resolved once in initTestCase; every test calls the library only through them.
struct Library
{
    BeInitStreamFn init = nullptr;
    BeEncodeChunkFloatS16NIFn encode = nullptr;
    BeDeinitStreamFn deinit = nullptr;
    BeCloseStreamFn close = nullptr;
    BeWriteInfoTagFn writeInfoTag = nullptr;
    BeWriteVBRHeaderFn writeVbrHeader = nullptr;
};

// Chooses which finishing call Encode makes after the stream is closed.
enum class TagWriter
{
    InfoTag,   // beWriteInfoTag with the handle
    VbrHeader, // beWriteVBRHeader
    None,
};

struct EncodeResult
{
    uint32_t code = 0;
    // An empty string means the file was written and finished.
    QString failure; // empty when the file was made
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Does nothing if the file cannot be opened.
void WriteAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(data);
    }
}

// RMS in dB of the middle of a signal, away from the edges.
double MiddleRmsDb(const std::vector<float>& samples, int channels, long rate)
{
    const long long frames = static_cast<long long>(samples.size()) / channels;
    const long long edge = rate / 10;
    return RmsDb(samples, channels, edge, frames - 2 * edge);
}

} // namespace

Q_DECLARE_METATYPE(TagWriter)

class TestLameEnc : public QObject
{
    Q_OBJECT

private:
    // Filled by initTestCase; empty until then.
    Library m_lib;
    QTemporaryDir m_dir;

    QString PathOf(const QString& name) const { return m_dir.filePath(name); }

    // Encodes interleaved +-1.0 samples into path as the engine's encode stage
    // does: chunks of the reported size (a last short or empty one), floats in
    // 16-bit full scale, flush, close, then the Info header.
    EncodeResult Encode(const QString& path, const Config& config, const std::vector<float>& signal,
                        TagWriter writer = TagWriter::InfoTag) const;

private slots:
    void initTestCase();
    void reportsChunkAndBufferSizes();
    void encodesAtInputRate_data();
    void encodesAtInputRate();
    void quietToneKeepsLevel_data();
    void quietToneKeepsLevel();
    void infoHeader_data();
    void infoHeader();
    void refusesBadRecord_data();
    void refusesBadRecord();
    void refusesBadChunkArguments();
    void ignoresNullAndUnknownHandles();
    void closeWithoutFlushKeepsNothing_data();
    void closeWithoutFlushKeepsNothing();
    void parallelStreams();
    void segmentsMatchOneEncoder_data();
    void segmentsMatchOneEncoder();
};

// The success path runs init, the encode calls, deinit (the flush), close, then the tag writer.
// After any failure it only closes and returns the failing step and its code.
EncodeResult TestLameEnc::Encode(const QString& path, const Config& config, const std::vector<float>& signal,
                                 TagWriter writer) const
{
    EncodeResult result;
    uint32_t chunk = 0;
    uint32_t outBytes = 0;
    BeStream stream = 0;
    // init reports the chunk size in samples summed over the channels, and the output buffer size.
    // For joint stereo at 44100 that is 2304 samples, i.e. 1152 frames per call.
    result.code = m_lib.init(config.data(), &chunk, &outBytes, &stream);
    if (result.code != BE_ERR_SUCCESSFUL) {
        result.failure = QStringLiteral("beInitStream: %1").arg(result.code);
        return result;
    }
    // Only the mono mode gives one channel; stereo, joint and dual all give two.
    const int channels = BeGetInt32(config.data(), BE_OFS_MODE) == BE_MODE_MONO ? 1 : 2;
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "w+b");
    if (!file) {
        // The stream is released even though nothing was encoded.
        m_lib.close(stream);
        result.failure = QStringLiteral("cannot create the file");
        return result;
    }
    std::vector<unsigned char> out(outBytes);
    // Mono takes a whole chunk of frames into left; stereo splits a chunk into chunk / 2 frames
    // for each channel.
    std::vector<float> left(chunk), right(chunk / 2);
    size_t pos = 0;
    for (;;) {
        // The last call gets what remains. When the input ends on a chunk boundary this is 0, and
        // the loop still makes that empty call before stopping. For example, 11520 stereo frames
        // give 10 full chunks of 2304 and then an empty one.
        const size_t n = std::min<size_t>(chunk, signal.size() - pos);
        uint32_t frames = 0;
        if (channels == 1) {
            for (size_t i = 0; i < n; ++i) {
                // Scales ±1.0 to 16-bit full scale, which the float S16 entry point expects.
                left[i] = signal[pos + i] * 32768.0f;
            }
            frames = static_cast<uint32_t>(n);
        } else {
            frames = static_cast<uint32_t>(n / 2);
            for (uint32_t i = 0; i < frames; ++i) {
                left[i] = signal[pos + 2 * i] * 32768.0f;
                right[i] = signal[pos + 2 * i + 1] * 32768.0f;
            }
        }
        uint32_t bytes = 0;
        result.code = m_lib.encode(stream, frames, left.data(), channels == 2 ? right.data() : nullptr,
                                   out.data(), &bytes);
        if (result.code != BE_ERR_SUCCESSFUL) {
            result.failure = QStringLiteral("beEncodeChunkFloatS16NI: %1").arg(result.code);
            break;
        }
        // The library must never write more than the buffer size it reported.
        if (bytes > outBytes) {
            result.failure = QStringLiteral("chunk wrote %1 bytes into %2").arg(bytes).arg(outBytes);
            break;
        }
        std::fwrite(out.data(), 1, bytes, file);
        pos += n;
        if (n < chunk) {
            break;
        }
    }
    if (result.failure.isEmpty()) {
        uint32_t bytes = 0;
        // Flushes the frames still held in the encoder into the same buffer.
        result.code = m_lib.deinit(stream, out.data(), &bytes);
        if (result.code != BE_ERR_SUCCESSFUL) {
            result.failure = QStringLiteral("beDeinitStream: %1").arg(result.code);
        }
        std::fwrite(out.data(), 1, bytes, file);
    }
    // The file is closed before the header writers run. fclose flushes the stdio buffer, so the
    // writers, which open the file by its path, see every byte.
    m_lib.close(stream);
    std::fclose(file);
    if (result.failure.isEmpty()) {
        // Only a fully written file gets a header pass. InfoTag needs the closed stream's handle,
        // VbrHeader only the path.
        if (writer == TagWriter::InfoTag) {
            m_lib.writeInfoTag(stream, QFile::encodeName(path).constData());
        } else if (writer == TagWriter::VbrHeader) {
            m_lib.writeVbrHeader(QFile::encodeName(path).constData());
        } else {
            m_lib.writeInfoTag(stream, nullptr); // releases the stream, writes nothing
        }
    }
    return result;
}

void TestLameEnc::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The library's file name comes from BE_LIBRARY_NAME, looked for in the test binary directory.
    const QByteArray path = QFile::encodeName(TestEnv::BinDir() + QStringLiteral("/" BE_LIBRARY_NAME));
    // Loaded like the engine does, and never unloaded.
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here with dlerror's
    // text rather than at a later call.
    QVERIFY2(handle, dlerror());
    m_lib.init = reinterpret_cast<BeInitStreamFn>(dlsym(handle, BE_INIT_STREAM_NAME));
    m_lib.encode = reinterpret_cast<BeEncodeChunkFloatS16NIFn>(dlsym(handle, BE_ENCODE_CHUNK_NAME));
    m_lib.deinit = reinterpret_cast<BeDeinitStreamFn>(dlsym(handle, BE_DEINIT_STREAM_NAME));
    m_lib.close = reinterpret_cast<BeCloseStreamFn>(dlsym(handle, BE_CLOSE_STREAM_NAME));
    m_lib.writeInfoTag = reinterpret_cast<BeWriteInfoTagFn>(dlsym(handle, BE_WRITE_INFO_TAG_NAME));
    m_lib.writeVbrHeader = reinterpret_cast<BeWriteVBRHeaderFn>(dlsym(handle, BE_WRITE_VBR_HEADER_NAME));
    // Every one of the six entry points must resolve before any test uses m_lib.
    QVERIFY(m_lib.init && m_lib.encode && m_lib.deinit && m_lib.close && m_lib.writeInfoTag &&
            m_lib.writeVbrHeader);
}

void TestLameEnc::reportsChunkAndBufferSizes()
{
    // One encoder stream; the bound of several is checked by every Encode.
    qputenv("TARNWICK_ENCODER_THREADS", "1");
    // Clears the variable on every way out, including a failing QCOMPARE that returns early.
    auto restore = qScopeGuard([] { qunsetenv("TARNWICK_ENCODER_THREADS"); });
    const struct
    {
        int mode;
        uint32_t chunk;
        uint32_t bytes;
    } cases[] = {{BE_MODE_JSTEREO, 2304, 10080}, {BE_MODE_MONO, 1152, 8640}};
    for (const auto& c : cases) {
        uint32_t chunk = 0;
        uint32_t bytes = 0;
        BeStream stream = 0;
        QCOMPARE(m_lib.init(MakeConfig(44100, c.mode, 128).data(), &chunk, &bytes, &stream),
                 BE_ERR_SUCCESSFUL);
        QVERIFY(stream != 0);
        QCOMPARE(chunk, c.chunk);
        QCOMPARE(bytes, c.bytes);
        // close alone releases a stream that never encoded anything.
        QCOMPARE(m_lib.close(stream), BE_ERR_SUCCESSFUL);
    }
}

void TestLameEnc::encodesAtInputRate_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("kbps");
    QTest::addColumn<int>("expectedKbps");
    QTest::addColumn<int>("channels");
    QTest::addColumn<long long>("frames");
    // libmp3lame alone would resample 44.1 kHz at 96 and 64 kbit/s.
    QTest::newRow("44100 joint 96") << 44100 << int(BE_MODE_JSTEREO) << 96 << 96 << 2 << 57330LL;
    QTest::newRow("44100 stereo 64") << 44100 << int(BE_MODE_STEREO) << 64 << 64 << 2 << 57330LL;
    QTest::newRow("22050 mono 32") << 22050 << int(BE_MODE_MONO) << 32 << 32 << 1 << 28665LL;
    QTest::newRow("48000 joint 320") << 48000 << int(BE_MODE_JSTEREO) << 320 << 320 << 2 << 62400LL;
    QTest::newRow("8000 mono 8") << 8000 << int(BE_MODE_MONO) << 8 << 8 << 1 << 10400LL;
    QTest::newRow("11025 dual 32") << 11025 << int(BE_MODE_DUALCHANNEL) << 32 << 32 << 2 << 14332LL;
    QTest::newRow("16000 mono 24") << 16000 << int(BE_MODE_MONO) << 24 << 24 << 1 << 20800LL;
    QTest::newRow("32000 joint 40") << 32000 << int(BE_MODE_JSTEREO) << 40 << 40 << 2 << 41600LL;
    // Bit rates MPEG does not allow at the rate: the nearest allowed one.
    QTest::newRow("22050 joint 320 -> 160") << 22050 << int(BE_MODE_JSTEREO) << 320 << 160 << 2 << 28665LL;
    QTest::newRow("44100 stereo 8 -> 32") << 44100 << int(BE_MODE_STEREO) << 8 << 32 << 2 << 57330LL;
    QTest::newRow("8000 mono 320 -> 64") << 8000 << int(BE_MODE_MONO) << 320 << 64 << 1 << 10400LL;
    // The input ends on a chunk boundary: an empty last chunk, then the flush.
    QTest::newRow("24000 joint 64, whole chunks")
        << 24000 << int(BE_MODE_JSTEREO) << 64 << 64 << 2 << 11520LL;
    // 4608 = 4 × 1152, the mono chunk at 44100, so four full chunks are followed by an empty one.
    QTest::newRow("44100 mono 128, whole chunks") << 44100 << int(BE_MODE_MONO) << 128 << 128 << 1 << 4608LL;
}

void TestLameEnc::encodesAtInputRate()
{
    QFETCH(int, rate);
    QFETCH(int, mode);
    QFETCH(int, kbps);
    QFETCH(int, expectedKbps);
    QFETCH(int, channels);
    QFETCH(long long, frames);
    // seconds = frames / rate makes the generator return exactly frames frames, as the next check
    // confirms.
    const FixtureSpec recipe{.rate = rate,
                             .channels = channels,
                             .seconds = double(frames) / rate,
                             .frequency = 1000,
                             .rightFrequency = 600};
    const std::vector<float> signal = GenerateSignal(recipe);
    QCOMPARE(static_cast<long long>(signal.size()), frames * channels);
    const QString path = PathOf(QStringLiteral("rate.mp3"));
    const EncodeResult result = Encode(path, MakeConfig(rate, mode, kbps), signal);
    QVERIFY2(result.failure.isEmpty(), qPrintable(result.failure));

    const DecodedAudio audio = DecodeMp3(path);
    QVERIFY2(audio.ok, qPrintable(audio.error));
    QCOMPARE(audio.rate, long(rate));
    QCOMPARE(audio.channels, channels);
    // The decoded length can only equal the input when the Info header records delay and padding.
    QCOMPARE(audio.Frames(), frames);

    const Mp3Scan scan = ScanMp3(path);
    QVERIFY2(scan.ok, qPrintable(scan.error));
    QCOMPARE(scan.rate, long(rate));
    QCOMPARE(scan.minKbps, expectedKbps);
    QCOMPARE(scan.maxKbps, expectedKbps);
    QVERIFY(scan.hasInfoHeader);
    // The tag ID must be "Info", the name used for constant bit rate streams.
    QCOMPARE(scan.infoTagId, QStringLiteral("Info"));
    QCOMPARE(scan.infoFrames, scan.audioFrames);
    QCOMPARE(scan.infoBytes, scan.streamBytes);
    QVERIFY(scan.lameTagCrcOk);
    // Encode appends no tags, so nothing may follow the last audio frame.
    QCOMPARE(scan.trailingBytes, 0LL);

    // Each channel keeps its tone's level.
    for (int c = 0; c < channels; ++c) {
        // The level is measured per channel over the middle, with 0.1 s left off at each end, and
        // must agree within 1 dB.
        const long long edge = rate / 10;
        const double in = RmsDb(signal, channels, edge, frames - 2 * edge, c);
        const double outDb = RmsDb(audio.samples, channels, edge, frames - 2 * edge, c);
        QVERIFY2(std::fabs(in - outDb) < 1.0,
                 qPrintable(QStringLiteral("channel %1: %2 dB became %3 dB").arg(c).arg(in).arg(outDb)));
    }
}

void TestLameEnc::quietToneKeepsLevel_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("kbps");
    QTest::addColumn<double>("frequency");
    QTest::newRow("44100 joint 128") << 44100 << int(BE_MODE_JSTEREO) << 128 << 1000.0;
    QTest::newRow("48000 joint 320") << 48000 << int(BE_MODE_JSTEREO) << 320 << 3000.0;
    QTest::newRow("22050 mono 32") << 22050 << int(BE_MODE_MONO) << 32 << 1000.0;
    QTest::newRow("8000 mono 16") << 8000 << int(BE_MODE_MONO) << 16 << 440.0;
}

void TestLameEnc::quietToneKeepsLevel()
{
    QFETCH(int, rate);
    QFETCH(int, mode);
    QFETCH(int, kbps);
    QFETCH(double, frequency);
    // Mono has one channel; every other mode has two.
    const int channels = mode == BE_MODE_MONO ? 1 : 2;
    // A tone at −50 dB checks that quiet content survives encoding at both high and low rates.
    const FixtureSpec recipe{.rate = rate,
                             .channels = channels,
                             .seconds = 1.5,
                             .signal = FixtureSpec::Signal::QuietTone,
                             .frequency = frequency,
                             .levelDb = -50};
    const std::vector<float> signal = GenerateSignal(recipe);
    const QString path = PathOf(QStringLiteral("quiet.mp3"));
    const EncodeResult result = Encode(path, MakeConfig(rate, mode, kbps), signal);
    QVERIFY2(result.failure.isEmpty(), qPrintable(result.failure));
    const DecodedAudio audio = DecodeMp3(path);
    QVERIFY2(audio.ok, qPrintable(audio.error));
    QCOMPARE(audio.Frames(), recipe.Frames());
    const double in = MiddleRmsDb(signal, channels, rate);
    const double out = MiddleRmsDb(audio.samples, channels, rate);
    QVERIFY2(std::fabs(in - out) < 1.0, qPrintable(QStringLiteral("%1 dB became %2 dB").arg(in).arg(out)));
}

void TestLameEnc::infoHeader_data()
{
    // exact says whether the decoded length must match the input. The placeholder rows ask for a
    // header slot that nothing fills; the last row asks for no slot at all.
    QTest::addColumn<bool>("headerFlag");
    QTest::addColumn<int>("kbps");
    QTest::addColumn<TagWriter>("writer");
    QTest::addColumn<bool>("exact");
    QTest::newRow("beWriteInfoTag") << true << 128 << TagWriter::InfoTag << true;
    QTest::newRow("beWriteVBRHeader") << true << 128 << TagWriter::VbrHeader << true;
    QTest::newRow("beWriteVBRHeader, low bit rate") << true << 32 << TagWriter::VbrHeader << true;
    QTest::newRow("placeholder never filled") << true << 128 << TagWriter::None << false;
    QTest::newRow("placeholder never filled, low bit rate") << true << 32 << TagWriter::None << false;
    QTest::newRow("no header asked for") << false << 128 << TagWriter::InfoTag << false;
}

void TestLameEnc::infoHeader()
{
    QFETCH(bool, headerFlag);
    QFETCH(int, kbps);
    QFETCH(TagWriter, writer);
    QFETCH(bool, exact);
    Config config = MakeConfig(44100, BE_MODE_JSTEREO, kbps);
    // Overrides only the header flag of the default record.
    BePutInt32(config.data(), BE_OFS_WRITE_VBR_HEADER, headerFlag ? 1 : 0);
    const FixtureSpec recipe{.rate = 44100, .channels = 2, .seconds = 0.8};
    // The path handed over in UTF-8 bytes.
    const QString path = PathOf(QStringLiteral("Grüße – ♫ info.mp3"));
    const EncodeResult result = Encode(path, config, GenerateSignal(recipe), writer);
    QVERIFY2(result.failure.isEmpty(), qPrintable(result.failure));

    const Mp3Scan scan = ScanMp3(path);
    QVERIFY2(scan.ok, qPrintable(scan.error));
    QCOMPARE(scan.hasInfoHeader, exact);
    const DecodedAudio audio = DecodeMp3(path);
    QVERIFY2(audio.ok, qPrintable(audio.error));
    if (exact) {
        QCOMPARE(audio.Frames(), recipe.Frames());
        // A filled header must count every audio frame and carry a valid LAME tag CRC.
        QCOMPARE(scan.infoFrames, scan.audioFrames);
        QVERIFY(scan.lameTagCrcOk);
    } else {
        // Encoder delay and padding (and a silent placeholder frame) stay in.
        QVERIFY(audio.Frames() > recipe.Frames() + 1000);
    }
}

void TestLameEnc::refusesBadRecord_data()
{
    // Each row writes one value into a valid record. Damage to the kind, version or size fields
    // gives INVALID_FORMAT; a bad parameter value gives INVALID_FORMAT_PARAMETERS.
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    QTest::addColumn<uint>("code");
    const uint badFormat = BE_ERR_INVALID_FORMAT;
    const uint badValue = BE_ERR_INVALID_FORMAT_PARAMETERS;
    QTest::newRow("kind 0") << int(BE_OFS_KIND) << 0 << badFormat;
    QTest::newRow("version 2") << int(BE_OFS_VERSION) << 2 << badFormat;
    QTest::newRow("size 330") << int(BE_OFS_SIZE) << 330 << badFormat;
    QTest::newRow("rate 96000") << int(BE_OFS_SAMPLE_RATE) << 96000 << badValue;
    QTest::newRow("rate 44101") << int(BE_OFS_SAMPLE_RATE) << 44101 << badValue;
    QTest::newRow("rate 0") << int(BE_OFS_SAMPLE_RATE) << 0 << badValue;
    QTest::newRow("resample to 48000") << int(BE_OFS_RESAMPLE_RATE) << 48000 << badValue;
    QTest::newRow("mode 4") << int(BE_OFS_MODE) << 4 << badValue;
    QTest::newRow("mode -1") << int(BE_OFS_MODE) << -1 << badValue;
    QTest::newRow("bit rate 0") << int(BE_OFS_BITRATE) << 0 << badValue;
    QTest::newRow("bit rate -128") << int(BE_OFS_BITRATE) << -128 << badValue;
    QTest::newRow("VBR on") << int(BE_OFS_ENABLE_VBR) << 1 << badValue;
}

void TestLameEnc::refusesBadRecord()
{
    QFETCH(int, offset);
    QFETCH(int, value);
    QFETCH(uint, code);
    Config config = MakeConfig(44100, BE_MODE_JSTEREO, 128);
    BePutInt32(config.data(), offset, value);
    // Nonzero starting values let the check below prove that a refused init sets the stream handle
    // to 0.
    uint32_t chunk = 7;
    uint32_t bytes = 7;
    BeStream stream = 99;
    QCOMPARE(m_lib.init(config.data(), &chunk, &bytes, &stream), code);
    QCOMPARE(stream, BeStream(0));
}

void TestLameEnc::refusesBadChunkArguments()
{
    uint32_t chunk = 0;
    uint32_t outBytes = 0;
    BeStream stream = 0;
    const Config config = MakeConfig(44100, BE_MODE_JSTEREO, 128);
    // A null record is a format error; a null output pointer is a parameter error.
    QCOMPARE(m_lib.init(nullptr, &chunk, &outBytes, &stream), BE_ERR_INVALID_FORMAT);
    QCOMPARE(m_lib.init(config.data(), nullptr, &outBytes, &stream), BE_ERR_INVALID_FORMAT_PARAMETERS);
    QCOMPARE(m_lib.init(config.data(), &chunk, nullptr, &stream), BE_ERR_INVALID_FORMAT_PARAMETERS);
    QCOMPARE(m_lib.init(config.data(), &chunk, &outBytes, nullptr), BE_ERR_INVALID_FORMAT_PARAMETERS);
    QCOMPARE(m_lib.init(config.data(), &chunk, &outBytes, &stream), BE_ERR_SUCCESSFUL);

    std::vector<float> left(chunk, 1000.0f), right(chunk, -1000.0f);
    std::vector<unsigned char> out(outBytes);
    uint32_t bytes = 99;
    // 1153 frames is one more than the 1152 frames of a joint stereo chunk at 44100. The call is
    // refused and the byte count is reset to 0.
    QCOMPARE(m_lib.encode(stream, 1153, left.data(), right.data(), out.data(), &bytes),
             BE_ERR_INVALID_FORMAT_PARAMETERS);
    QCOMPARE(bytes, 0u);
    // A two-channel stream needs both channel buffers.
    QCOMPARE(m_lib.encode(stream, 1152, left.data(), nullptr, out.data(), &bytes),
             BE_ERR_INVALID_FORMAT_PARAMETERS);
    QCOMPARE(m_lib.encode(stream, 1152, nullptr, right.data(), out.data(), &bytes),
             BE_ERR_INVALID_FORMAT_PARAMETERS);
    QCOMPARE(m_lib.encode(stream, 1152, left.data(), right.data(), nullptr, &bytes),
             BE_ERR_INVALID_FORMAT_PARAMETERS);
    QCOMPARE(m_lib.encode(stream, 1152, left.data(), right.data(), out.data(), nullptr),
             BE_ERR_INVALID_FORMAT_PARAMETERS);
    // Zero frames with null buffers are accepted and write nothing; Encode's empty last chunk
    // relies on this.
    QCOMPARE(m_lib.encode(stream, 0, nullptr, nullptr, out.data(), &bytes), BE_ERR_SUCCESSFUL);
    QCOMPARE(bytes, 0u);
    QCOMPARE(m_lib.encode(stream, 1152, left.data(), right.data(), out.data(), &bytes), BE_ERR_SUCCESSFUL);

    // The flush also needs an output buffer.
    QCOMPARE(m_lib.deinit(stream, nullptr, &bytes), BE_ERR_INVALID_FORMAT_PARAMETERS);
    QCOMPARE(m_lib.deinit(stream, out.data(), &bytes), BE_ERR_SUCCESSFUL);
    QVERIFY(bytes > 0);
    // After the flush: no more chunks, a second flush gives nothing.
    QCOMPARE(m_lib.encode(stream, 1152, left.data(), right.data(), out.data(), &bytes), BE_ERR_ENCODE_FAILED);
    QCOMPARE(m_lib.deinit(stream, out.data(), &bytes), BE_ERR_SUCCESSFUL);
    QCOMPARE(bytes, 0u);
    QCOMPARE(m_lib.close(stream), BE_ERR_SUCCESSFUL);
    // After the first close the handle is no longer known.
    QCOMPARE(m_lib.close(stream), BE_ERR_INVALID_HANDLE);
    m_lib.writeInfoTag(stream, nullptr); // releases the closed stream
}

void TestLameEnc::ignoresNullAndUnknownHandles()
{
    // A file that no call below may change.
    const QString path = PathOf(QStringLiteral("untouched.mp3"));
    const FixtureSpec recipe{.rate = 44100, .channels = 2, .seconds = 0.3};
    // Written with TagWriter::None, so no stream is left waiting to write a header into this file.
    QVERIFY(Encode(path, MakeConfig(44100, BE_MODE_JSTEREO, 128), GenerateSignal(recipe), TagWriter::None)
                .failure.isEmpty());
    const QByteArray before = ReadAll(path);

    // A stream that has been closed and released, and one closed and tagged.
    uint32_t chunk = 0;
    uint32_t outBytes = 0;
    // Opened and closed without a flush.
    BeStream released = 0;
    QCOMPARE(m_lib.init(MakeConfig(44100, BE_MODE_MONO, 64).data(), &chunk, &outBytes, &released),
             BE_ERR_SUCCESSFUL);
    QCOMPARE(m_lib.close(released), BE_ERR_SUCCESSFUL);
    const QString taggedPath = PathOf(QStringLiteral("tagged.mp3"));
    // This stream goes through the full path including beWriteInfoTag, so its handle is finished
    // as well.
    QVERIFY(Encode(taggedPath, MakeConfig(44100, BE_MODE_MONO, 64),
                   GenerateSignal({.rate = 44100, .channels = 1, .seconds = 0.2}))
                .failure.isEmpty());

    std::vector<float> samples(2304, 0.0f);
    std::vector<unsigned char> out(10080);
    const QByteArray name = QFile::encodeName(path);
    // Zero, an arbitrary value, a released handle and all bits set: none of them belongs to a live
    // stream.
    const BeStream unknown[] = {0, 0xDEADBEEF, released, ~BeStream(0)};
    for (const BeStream handle : unknown) {
        // Starts at 99 so the check below proves the call resets the count to 0.
        uint32_t bytes = 99;
        QCOMPARE(m_lib.encode(handle, 1152, samples.data(), samples.data(), out.data(), &bytes),
                 BE_ERR_INVALID_HANDLE);
        QCOMPARE(bytes, 0u);
        bytes = 99;
        QCOMPARE(m_lib.deinit(handle, out.data(), &bytes), BE_ERR_INVALID_HANDLE);
        QCOMPARE(bytes, 0u);
        QCOMPARE(m_lib.close(handle), BE_ERR_INVALID_HANDLE);
        // The header writers return nothing, so the byte comparison at the end is their only
        // check.
        m_lib.writeInfoTag(handle, name.constData());
        m_lib.writeInfoTag(handle, nullptr);
    }
    // Nothing is waiting for its header: these change nothing either.
    m_lib.writeVbrHeader(name.constData());
    m_lib.writeVbrHeader(nullptr);
    QCOMPARE(ReadAll(path), before);
}

void TestLameEnc::closeWithoutFlushKeepsNothing_data()
{
    // chunks is the number of full chunks encoded before the close; threads sets
    // TARNWICK_ENCODER_THREADS.
    QTest::addColumn<int>("chunks");
    QTest::addColumn<QByteArray>("threads");
    QTest::newRow("one encoder") << 4 << QByteArray("1");
    // Segments of 50 frames: several are in flight on the pool when the
    // stream is closed; their threads end and their encoders are freed.
    QTest::newRow("segments in flight") << 600 << QByteArray("3");
}

void TestLameEnc::closeWithoutFlushKeepsNothing()
{
    // The engine closes without a flush when a chunk fails or the join is
    // cancelled. Such a stream is not kept for a header, so
    // beWriteVBRHeader afterwards finds nothing.
    QFETCH(int, chunks);
    QFETCH(QByteArray, threads);
    // Both variables are set before the stream is opened; the guard clears them on every way out.
    qputenv("TARNWICK_ENCODER_THREADS", threads);
    qputenv("TARNWICK_ENCODER_SEGMENT_FRAMES", "50");
    auto restore = qScopeGuard([] {
        qunsetenv("TARNWICK_ENCODER_THREADS");
        qunsetenv("TARNWICK_ENCODER_SEGMENT_FRAMES");
    });
    const QString path = PathOf(QStringLiteral("plain.bin"));
    // 4096 bytes of 'x' that are not MP3; any header written into them would show as a change.
    const QByteArray bytes(4096, 'x');
    WriteAll(path, bytes);
    uint32_t chunk = 0;
    uint32_t outBytes = 0;
    BeStream stream = 0;
    QCOMPARE(m_lib.init(MakeConfig(48000, BE_MODE_JSTEREO, 192).data(), &chunk, &outBytes, &stream),
             BE_ERR_SUCCESSFUL);
    std::vector<float> samples(chunk, 100.0f);
    std::vector<unsigned char> out(outBytes);
    uint32_t written = 0;
    for (int i = 0; i < chunks; ++i) {
        // chunk / 2 frames per call fill a whole joint stereo chunk.
        QCOMPARE(m_lib.encode(stream, chunk / 2, samples.data(), samples.data(), out.data(), &written),
                 BE_ERR_SUCCESSFUL);
        QVERIFY(written <= outBytes);
    }
    QCOMPARE(m_lib.close(stream), BE_ERR_SUCCESSFUL);
    // Both header writers are tried, first by path and then with the closed handle and the path.
    m_lib.writeVbrHeader(QFile::encodeName(path).constData());
    m_lib.writeInfoTag(stream, QFile::encodeName(path).constData());
    QCOMPARE(ReadAll(path), bytes);
}

void TestLameEnc::parallelStreams()
{
    // Streams on several threads at once are independent of each other.
    const FixtureSpec recipe{.rate = 32000, .channels = 2, .seconds = 1.0, .frequency = 700, .levelDb = -10};
    const std::vector<float> signal = GenerateSignal(recipe);
    const Config config = MakeConfig(32000, BE_MODE_JSTEREO, 96);
    constexpr int kThreads = 3;
    std::array<EncodeResult, kThreads> results;
    std::array<QString, kThreads> paths;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        paths[i] = PathOf(QStringLiteral("parallel-%1.mp3").arg(i));
        // Captures by reference, but each thread writes only its own results and paths slot, and
        // nothing reads them before every join.
        threads.emplace_back([&, i] { results[i] = Encode(paths[i], config, signal); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    const QByteArray first = ReadAll(paths[0]);
    for (int i = 0; i < kThreads; ++i) {
        QVERIFY2(results[i].failure.isEmpty(), qPrintable(results[i].failure));
        QCOMPARE(ReadAll(paths[i]), first);
    }
    const DecodedAudio audio = DecodeMp3(paths[0]);
    QVERIFY(audio.ok);
    QCOMPARE(audio.Frames(), recipe.Frames());
}

// Audio whose seams (at frames kPreRollFrames + k * 49) fall in digital silence, right
// after silence, on a transient, in a quiet passage and after long
// near-silence, with a tone and noise elsewhere.
std::vector<float> SeamSignal(int rate, int channels, long long frames, int samplesPerFrame)
{
    // A −9 dB tone, different in each channel, with −30 dB noise added below.
    std::vector<float> signal = GenerateSignal({.rate = rate,
                                                .channels = channels,
                                                .seconds = double(frames) / rate,
                                                .frequency = 523,
                                                .rightFrequency = 330,
                                                .levelDb = -9});
    const std::vector<float> noise = GenerateSignal({.rate = rate,
                                                     .channels = channels,
                                                     .seconds = double(frames) / rate,
                                                     .signal = FixtureSpec::Signal::Noise,
                                                     .levelDb = -30});
    for (std::size_t i = 0; i < signal.size() && i < noise.size(); ++i) {
        signal[i] += noise[i];
    }
    // seam(k) is the sample frame where segment k begins: kPreRollFrames plus 49 × k MPEG frames,
    // times samplesPerFrame.
    auto seam = [&](int k) { return (LameEnc::SegmentPlan::kPreRollFrames + 49LL * k) * samplesPerFrame; };
    // Scales every channel of frames [from, to), with both ends clamped to the signal.
    auto scale = [&](long long from, long long to, float factor) {
        for (long long f = std::max(0LL, from); f < std::min(frames, to); ++f) {
            for (int c = 0; c < channels; ++c) {
                signal[std::size_t(f * channels + c)] *= factor;
            }
        }
    };
    const long long spf = samplesPerFrame;
    scale(seam(1) - 20 * spf, seam(1) + 20 * spf, 0.0f);   // in digital silence
    scale(seam(2) - 30 * spf, seam(2), 0.0f);              // right after silence
    scale(seam(3) - 10 * spf, seam(3), 0.0f);              // a transient on the seam
    // A factor of 0.003 is about −50 dB.
    scale(seam(4) - 40 * spf, seam(4) + 40 * spf, 0.003f); // a quiet passage
    // Near-silence (-90 dB) from just before the last seam's pre-roll on:
    // that segment's encoder starts its adaptive threshold afresh where the
    // single encoder's has been adapting to the drop for two frames.
    const long long preRoll = LameEnc::SegmentPlan::kPreRollFrames * spf;
    scale(seam(9) - preRoll - 2 * spf, seam(9) + 20 * spf, 0.00003f);
    return signal;
}

void TestLameEnc::segmentsMatchOneEncoder_data()
{
    // Every mode is paired with MPEG-1 rates at 32, 128 and 320 kbit/s, and with lower rates at 8
    // to 160 kbit/s.
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("kbps");
    QTest::addColumn<int>("mode");
    const struct
    {
        int mode;
        const char* name;
    } modes[] = {{BE_MODE_MONO, "mono"},
                 {BE_MODE_STEREO, "stereo"},
                 {BE_MODE_JSTEREO, "joint"},
                 {BE_MODE_DUALCHANNEL, "dual"}};
    for (const int rate : {32000, 44100, 48000}) {
        for (const int kbps : {32, 128, 320}) {
            for (const auto& m : modes) {
                QTest::addRow("%d %s %d", rate, m.name, kbps) << rate << kbps << m.mode;
            }
        }
    }
    for (const int rate : {22050, 24000, 11025, 8000}) {
        for (const int kbps : {8, 32, 64, 160}) {
            if (rate == 8000 && kbps == 160) {
                continue; // above what MPEG-2.5 allows at 8 kHz
            }
            for (const auto& m : modes) {
                QTest::addRow("%d %s %d", rate, m.name, kbps) << rate << kbps << m.mode;
            }
        }
    }
}

void TestLameEnc::segmentsMatchOneEncoder()
{
    QFETCH(int, rate);
    QFETCH(int, kbps);
    QFETCH(int, mode);
    const int channels = mode == BE_MODE_MONO ? 1 : 2;
    // MPEG-1 rates (32000 Hz and above) use 1152 samples per frame; lower rates use 576.
    const int spf = rate >= 32000 ? 1152 : 576;
    // Nine segments of 49 frames after the first one's pre-roll + 49, and a
    // bit.
    const long long frames = (LameEnc::SegmentPlan::kPreRollFrames + 10LL * 49) * spf + 1000;
    const std::vector<float> signal = SeamSignal(rate, channels, frames, spf);
    const Config config = MakeConfig(rate, mode, kbps);
    // The guard is set up before the first qputenv, so both variables are cleared even if an early
    // check fails.
    auto restore = qScopeGuard([] {
        qunsetenv("TARNWICK_ENCODER_THREADS");
        qunsetenv("TARNWICK_ENCODER_SEGMENT_FRAMES");
    });
    // One thread produces the single-encoder reference file.
    qputenv("TARNWICK_ENCODER_THREADS", "1");
    const QString onePath = PathOf(QStringLiteral("one.mp3"));
    const EncodeResult one = Encode(onePath, config, signal);
    QVERIFY2(one.failure.isEmpty(), qPrintable(one.failure));
    // Three threads with 49-frame segments place the seams where SeamSignal put its hard cases.
    qputenv("TARNWICK_ENCODER_THREADS", "3");
    qputenv("TARNWICK_ENCODER_SEGMENT_FRAMES", "49");
    const QString manyPath = PathOf(QStringLiteral("many.mp3"));
    const EncodeResult many = Encode(manyPath, config, signal);
    QVERIFY2(many.failure.isEmpty(), qPrintable(many.failure));

    // Streams whose header libmp3lame writes are made by several encoders.
    uint32_t chunk = 0, outBytes = 0;
    BeStream probe = 0;
    QCOMPARE(m_lib.init(config.data(), &chunk, &outBytes, &probe), BE_ERR_SUCCESSFUL);
    m_lib.close(probe);
    const Mp3Scan scan = ScanMp3(onePath);
    QVERIFY2(scan.ok, qPrintable(scan.error));
    if (outBytes < 20000) {
        qInfo("one encoder stream: libmp3lame writes no header at %d kbit/s (the placeholder rule)",
              scan.maxKbps);
    }

    const QByteArray a = ReadAll(onePath);
    const QByteArray b = ReadAll(manyPath);
    // The sizes must match in every mode, even where bytes may differ.
    QCOMPARE(b.size(), a.size());
    // Byte differences are allowed only in joint stereo, and only if the decoded samples differ by
    // at most 1 LSB (1/32768 plus float slack).
    if (a != b) {
        // Tolerated: a joint stereo frame flipped between mid/side and
        // left/right by the adaptive threshold, within 1 LSB decoded.
        QCOMPARE(mode, int(BE_MODE_JSTEREO));
        long long first = 0;
        // The sizes are equal and the contents differ, so this scan stops inside both arrays at
        // the first differing byte.
        while (a[first] == b[first]) {
            ++first;
        }
        const DecodedAudio da = DecodeMp3(onePath), db = DecodeMp3(manyPath);
        QVERIFY(da.ok && db.ok);
        QCOMPARE(db.samples.size(), da.samples.size());
        float worst = 0;
        for (std::size_t i = 0; i < da.samples.size(); ++i) {
            worst = std::max(worst, std::fabs(da.samples[i] - db.samples[i]));
        }
        qInfo("bytes differ from offset %lld; largest decoded difference %g LSB", first, worst * 32768.0);
        QVERIFY(worst <= 1.0f / 32768.0f + 1e-7f);
    }
    const DecodedAudio audio = DecodeMp3(manyPath);
    QVERIFY2(audio.ok, qPrintable(audio.error));
    // The segmented file must still decode to exactly the input length.
    QCOMPARE(audio.Frames(), frames);
}

TARNWICK_TEST_MAIN(TestLameEnc)
#include "tst_lameenc.moc"
