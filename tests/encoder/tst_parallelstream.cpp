// The segment-parallel encoder when one of its encoders fails: the stream
// reports the error, returns nothing from the failed segment on, refuses
// further input and ends its pool threads.
#include "BladeEnc.h"
#include "ParallelStream.h"
#include "TestMain.h"

#include <QDir>

#include <cmath>

using LameEnc::ParallelStream;

namespace {

constexpr int kRate = 44100;
constexpr int kKbps = 128;
constexpr int kThreads = 2;
constexpr int kSegmentFrames = 49;

enum class Failure
{
    None,
    NotMade,      // the factory returns no encoder: the calling thread fails
    RefusesInput, // an encoder without its parameters: a pool thread fails
};

// Makes the encoders the library makes (constant bit rate, no reservoir, no
// header); the encoder numbered failAt fails as asked.
ParallelStream::EncoderFactory Factory(Failure failure, int failAt, int* made)
{
    return [=]() -> lame_global_flags* {
        const int number = ++*made;
        if (failure == Failure::NotMade && number == failAt) {
            return nullptr;
        }
        lame_global_flags* flags = lame_init();
        lame_set_num_channels(flags, 2);
        lame_set_in_samplerate(flags, kRate);
        lame_set_out_samplerate(flags, kRate);
        lame_set_mode(flags, JOINT_STEREO);
        lame_set_VBR(flags, vbr_off);
        lame_set_brate(flags, kKbps);
        lame_set_quality(flags, 9);
        lame_set_bWriteVbrTag(flags, 0);
        lame_set_disable_reservoir(flags, 1);
        if (failure == Failure::RefusesInput && number == failAt) {
            return flags; // lame_init_params never called: encoding it fails
        }
        if (lame_init_params(flags) < 0) {
            lame_close(flags);
            return nullptr;
        }
        return flags;
    };
}

int ThreadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

struct Outcome
{
    QByteArray bytes;        // what the stream returned
    uint32_t firstError = 0; // the first call's error, 0 when none failed
    int encodersMade = 0;
};

// Feeds 12 segments' worth of a tone in chunks of one frame, stopping at the
// first error; then checks that the stream stays failed.
Outcome Run(Failure failure, int failAt)
{
    Outcome outcome;
    const int threadsBefore = ThreadCount();
    {
        ParallelStream stream(Factory(failure, failAt, &outcome.encodersMade), kRate, 2, kKbps, kThreads,
                              kSegmentFrames, false);
        if (!stream.Valid()) {
            outcome.firstError = BE_ERR_ENCODE_FAILED;
            return outcome;
        }
        std::vector<unsigned char> out(stream.OutputBound());
        std::vector<float> left(1152), right(1152);
        std::size_t written = 0;
        const int chunks = 12 * kSegmentFrames + 200;
        for (int c = 0; c < chunks && !outcome.firstError; ++c) {
            for (int i = 0; i < 1152; ++i) {
                const double t = double(c * 1152 + i) / kRate;
                left[i] = float(8000.0 * std::sin(2 * M_PI * 440 * t));
                right[i] = float(8000.0 * std::sin(2 * M_PI * 660 * t));
            }
            outcome.firstError =
                stream.Encode(1152, left.data(), right.data(), out.data(), out.size(), &written);
            outcome.bytes.append(reinterpret_cast<const char*>(out.data()), qsizetype(written));
            if (outcome.firstError && written != 0) {
                qWarning("a failed call returned %zu bytes", written);
                outcome.firstError = 0xFFFF;
            }
        }
        if (!outcome.firstError) {
            outcome.firstError = stream.Flush(out.data(), out.size(), &written);
            outcome.bytes.append(reinterpret_cast<const char*>(out.data()), qsizetype(written));
            if (!outcome.firstError) {
                return outcome;
            }
            if (written != 0) {
                qWarning("a failed flush returned %zu bytes", written);
                outcome.firstError = 0xFFFF;
            }
        }
        // Failed: no more input is taken, the flush fails, nothing comes out.
        if (stream.Encode(1152, left.data(), right.data(), out.data(), out.size(), &written) !=
                BE_ERR_ENCODE_FAILED ||
            written != 0 || stream.Flush(out.data(), out.size(), &written) != BE_ERR_ENCODE_FAILED ||
            written != 0) {
            qWarning("the failed stream took more input");
            outcome.firstError = 0xFFFF;
        }
        // The pool ends on the failure, before the stream is closed.
        if (!QTest::qWaitFor([&] { return ThreadCount() == threadsBefore; }, 10000)) {
            qWarning("pool threads still running after the failure: %d", ThreadCount() - threadsBefore);
            outcome.firstError = 0xFFFF;
        }
    }
    return outcome;
}

} // namespace

class TestParallelStream : public QObject
{
    Q_OBJECT

private slots:
    void failedEncoderStopsTheStream_data();
    void failedEncoderStopsTheStream();
};

void TestParallelStream::failedEncoderStopsTheStream_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("failAt"); // the encoder, counted from 1, of segment failAt - 1
    QTest::newRow("first segment's encoder refuses input") << int(Failure::RefusesInput) << 1;
    QTest::newRow("a middle segment's encoder refuses input") << int(Failure::RefusesInput) << 5;
    QTest::newRow("a middle segment's encoder is not made") << int(Failure::NotMade) << 5;
    // 0: the last encoder, whose segment is handed over by the flush.
    QTest::newRow("the last segment's encoder refuses input") << int(Failure::RefusesInput) << 0;
}

void TestParallelStream::failedEncoderStopsTheStream()
{
    QFETCH(int, failure);
    QFETCH(int, failAt);
    const Outcome good = Run(Failure::None, 0);
    QCOMPARE(good.firstError, uint32_t(BE_ERR_SUCCESSFUL));
    if (failAt == 0) {
        failAt = good.encodersMade;
    }

    const Outcome failed = Run(Failure(failure), failAt);
    QCOMPARE(failed.firstError, uint32_t(BE_ERR_ENCODE_FAILED));
    // Only whole segments before the failed one came out, as the good run
    // made them.
    QVERIFY(good.bytes.startsWith(failed.bytes));
    const int frameBytes = 144 * kKbps * 1000 / kRate; // 417 or 418 bytes
    const int64_t seam = LameEnc::SegmentPlan::For(kRate, kSegmentFrames).Seam(failAt - 1);
    QVERIFY2(
        failed.bytes.size() <= seam * (frameBytes + 1),
        qPrintable(
            QStringLiteral("%1 bytes returned before segment %2").arg(failed.bytes.size()).arg(failAt - 1)));
}

TARNWICK_TEST_MAIN(TestParallelStream)
#include "tst_parallelstream.moc"
