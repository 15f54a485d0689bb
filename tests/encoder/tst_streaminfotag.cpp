// The Info/LAME header rebuilt for a whole stream from a template: for a
// stream made by one encoder it must be byte for byte the header libmp3lame
// itself makes at the end of that stream.
#include "Fixtures.h"
#include "Mp3FrameLength.h"
#include "StreamInfoTag.h"
#include "TestMain.h"

#include <lame/lame.h>

using LameEnc::StreamInfoTag;
using LameEnc::StreamTotals;

namespace {

struct Encoded
{
    std::vector<unsigned char> bytes; // the encoder's output, header frame first
    std::vector<unsigned char> tag;   // lame_get_lametag_frame after the flush
};

void Quiet(const char*, va_list) {}

// Encodes interleaved +-1.0 samples at the library's settings.
Encoded EncodeOnce(int rate, MPEG_mode mode, int kbps, const std::vector<float>& signal)
{
    Encoded out;
    const int channels = mode == MONO ? 1 : 2;
    lame_global_flags* flags = lame_init();
    lame_set_errorf(flags, Quiet);
    lame_set_msgf(flags, Quiet);
    lame_set_num_channels(flags, channels);
    lame_set_in_samplerate(flags, rate);
    lame_set_out_samplerate(flags, rate);
    lame_set_mode(flags, mode);
    lame_set_VBR(flags, vbr_off);
    lame_set_brate(flags, kbps);
    lame_set_quality(flags, 9);
    lame_set_bWriteVbrTag(flags, 1);
    lame_set_disable_reservoir(flags, 1);
    lame_set_findReplayGain(flags, 0);
    lame_set_write_id3tag_automatic(flags, 0);
    if (lame_init_params(flags) < 0) {
        lame_close(flags);
        return out;
    }
    const std::size_t frames = signal.size() / channels;
    std::vector<float> left(frames), right(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = signal[i * channels] * 32768.0f;
        right[i] = signal[i * channels + channels - 1] * 32768.0f;
    }
    out.bytes.resize(frames * 5 / 4 + 7200 + 16384);
    const int n = lame_encode_buffer_float(flags, left.data(), right.data(), static_cast<int>(frames),
                                           out.bytes.data(), static_cast<int>(out.bytes.size()));
    const int m =
        n < 0 ? n : lame_encode_flush(flags, out.bytes.data() + n, static_cast<int>(out.bytes.size()) - n);
    out.bytes.resize(n < 0 || m < 0 ? 0 : static_cast<std::size_t>(n + m));
    out.tag.resize(lame_get_lametag_frame(flags, nullptr, 0));
    out.tag.resize(lame_get_lametag_frame(flags, out.tag.data(), out.tag.size()));
    lame_close(flags);
    return out;
}

// Cuts a stream into frames; false when it does not cut cleanly.
bool Frames(const std::vector<unsigned char>& bytes, std::vector<std::pair<std::size_t, std::size_t>>* frames)
{
    std::size_t at = 0;
    while (at + 4 <= bytes.size()) {
        const std::size_t n = LameEnc::Mp3FrameLength(&bytes[at]);
        if (n == 0 || at + n > bytes.size()) {
            return false;
        }
        frames->emplace_back(at, n);
        at += n;
    }
    return at == bytes.size();
}

} // namespace

class TestStreamInfoTag : public QObject
{
    Q_OBJECT

private slots:
    void rebuildsTheHeaderOfOneEncoder_data();
    void rebuildsTheHeaderOfOneEncoder();
};

void TestStreamInfoTag::rebuildsTheHeaderOfOneEncoder_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("kbps");
    QTest::addColumn<double>("seconds");
    // Lengths across the table of contents' halving (400, 800, 1600 frames).
    QTest::newRow("44100 joint 128, 0.5 s") << 44100 << int(JOINT_STEREO) << 128 << 0.5;
    QTest::newRow("44100 joint 128, 11 s") << 44100 << int(JOINT_STEREO) << 128 << 11.0;
    QTest::newRow("44100 stereo 320, 43 s") << 44100 << int(STEREO) << 320 << 43.0;
    QTest::newRow("48000 mono 64, 21 s") << 48000 << int(MONO) << 64 << 21.0;
    QTest::newRow("32000 dual 128, 3 s") << 32000 << int(DUAL_CHANNEL) << 128 << 3.0;
    QTest::newRow("22050 joint 64, 30 s") << 22050 << int(JOINT_STEREO) << 64 << 30.0;
    QTest::newRow("11025 mono 32, 9 s") << 11025 << int(MONO) << 32 << 9.0;
    QTest::newRow("8000 mono 32, 2 s") << 8000 << int(MONO) << 32 << 2.0;
}

void TestStreamInfoTag::rebuildsTheHeaderOfOneEncoder()
{
    QFETCH(int, rate);
    QFETCH(int, mode);
    QFETCH(int, kbps);
    QFETCH(double, seconds);
    const int channels = mode == MONO ? 1 : 2;
    // A tone that fades to near silence, so the last frame's mode extension
    // differs from the first's in joint stereo.
    const FixtureSpec recipe{
        .rate = rate, .channels = channels, .seconds = seconds, .signal = FixtureSpec::Signal::Sweep};
    std::vector<float> signal = GenerateSignal(recipe);
    for (std::size_t i = signal.size() / 2; i < signal.size(); ++i) {
        signal[i] *= 0.001f;
    }
    const Encoded whole = EncodeOnce(rate, MPEG_mode(mode), kbps, signal);
    QVERIFY(!whole.tag.empty());
    // The template: the same settings, other audio, another length.
    const Encoded other = EncodeOnce(rate, MPEG_mode(mode), kbps,
                                     GenerateSignal({.rate = rate, .channels = channels, .seconds = 0.3}));
    QCOMPARE(other.tag.size(), whole.tag.size());
    QVERIFY(other.tag != whole.tag);

    std::vector<std::pair<std::size_t, std::size_t>> frames;
    QVERIFY(Frames(whole.bytes, &frames));
    QVERIFY(frames.size() > 2);
    StreamTotals totals;
    totals.samples = recipe.Frames();
    totals.samplesPerFrame = rate >= 32000 ? 1152 : 576;
    totals.kbps = kbps;
    // The first frame is the encoder's empty header frame.
    for (std::size_t i = 1; i < frames.size(); ++i) {
        const unsigned char* frame = whole.bytes.data() + frames[i].first;
        totals.musicCrc = LameEnc::LameInfoFrame::Crc16(frame, frames[i].second, totals.musicCrc);
        totals.audioBytes += frames[i].second;
        totals.lastHeaderByte3 = frame[3];
        ++totals.frames;
    }
    std::vector<unsigned char> rebuilt = other.tag;
    QVERIFY(StreamInfoTag::Rebuild(rebuilt, totals));
    for (std::size_t i = 0; i < rebuilt.size(); ++i) {
        QVERIFY2(rebuilt[i] == whole.tag[i],
                 qPrintable(
                     QStringLiteral("byte %1: %2, libmp3lame %3").arg(i).arg(rebuilt[i]).arg(whole.tag[i])));
    }
}

TARNWICK_TEST_MAIN(TestStreamInfoTag)
#include "tst_streaminfotag.moc"
