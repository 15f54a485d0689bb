// Where a stream is cut into segments that separate encoders can make at the
// same time, and the audio each of them is fed. Header-only arithmetic.
//
// At constant bit rate without the bit reservoir an encoder fed from frame F0
// on (F0 * samples per frame) makes the same frames as one encoder fed from
// the start, once the state that shapes a frame (block-type history,
// psychoacoustic smoothing, the adaptive absolute threshold) has settled. So
// each segment's encoder starts kPreRollFrames before the segment's first
// frame, and those frames are dropped. The padding bit repeats every
// PaddingCycle frames and its counter starts afresh in every encoder: an
// encoder must start a whole number of cycles into the stream.
//
// Segment k covers frames [Seam(k), Seam(k + 1)), Seam(0) = 0 and
// Seam(k) = kPreRollFrames + k * L for k >= 1, L a multiple of the cycle; its
// encoder starts at Seam(k) - kPreRollFrames = k * L.
#pragma once

#include <algorithm>
#include <cstdint>

namespace LameEnc {

struct SegmentPlan
{
    // Frames of real audio each segment's encoder makes before its seam.
    // Four settle the block-type sequence and the masking smoothing. The
    // adaptive absolute threshold takes longer: where a segment's encoder
    // starts as near-silence begins, 32 or 64 frames still left frames that
    // differ from one encoder's (in joint stereo, frames of the next loud
    // passage decoded up to 1,000 LSB apart). 128 frames (3.3 s at 44.1 kHz)
    // made every such case identical, at about 11 % more encoding per 30 s
    // segment. (After long digital silence a silent frame at a seam may
    // still carry other side information; it decodes to the same zeros.)
    static constexpr int kPreRollFrames = 128;
    // Longest segment, in seconds of audio: bounds the memory of the pool.
    static constexpr int kMaxSegmentSeconds = 30;
    // Frames fed after a segment's last frame, so the encoder's look-ahead
    // (its delay and the next granule's analysis) sees real audio.
    static constexpr int kLookAheadFrames = 8;

    // Input held by all segments in flight and the one filling, at most;
    // with many threads segments get shorter. Two threads at 48 kHz stereo
    // hold 3 x 1,386 frames x 9,216 bytes = 38 MB and are not shortened.
    static constexpr int64_t kInputBudgetBytes = 48 << 20;
    // Shortest segment the budget may leave: twice the pre-roll, so that a
    // segment's own frames stay most of its encoder's work. Threads beyond
    // what the budget holds at this length are not used.
    static constexpr int kMinBudgetSegmentFrames = 2 * kPreRollFrames;

    int samplesPerFrame = 1152;
    int cycle = 1;
    int64_t segmentFrames = 0; // L

    static int SamplesPerFrame(int rate) { return rate >= 32000 ? 1152 : 576; }

    static int64_t FrameInputBytes(int rate, int channels)
    {
        return int64_t(SamplesPerFrame(rate)) * channels * int64_t(sizeof(float));
    }

    // Most frames one encoder may be fed when threads segments are in flight
    // and one more fills.
    static int64_t FedBudget(int rate, int channels, int threads)
    {
        return kInputBudgetBytes / (int64_t(std::max(1, threads) + 1) * FrameInputBytes(rate, channels));
    }

    // The threads (at least one, at most threads) whose segments fit the
    // budget at no less than kMinBudgetSegmentFrames.
    static int ThreadsWithinBudget(int rate, int channels, int threads)
    {
        const int64_t fed = kMinBudgetSegmentFrames + PaddingCycle(rate) + kPreRollFrames + kLookAheadFrames;
        const int64_t most = kInputBudgetBytes / (fed * FrameInputBytes(rate, channels)) - 1;
        return static_cast<int>(std::clamp<int64_t>(threads, 1, std::max<int64_t>(1, most)));
    }

    // Frames after which the padding bit pattern repeats: the frame length
    // in bytes is a whole number at all rates but the 44.1 kHz family.
    static int PaddingCycle(int rate) { return (rate == 44100 || rate == 22050 || rate == 11025) ? 49 : 1; }

    // The plan for a rate; segmentFrames > 0 asks for shorter segments
    // (rounded up to the cycle); fedBudget > 0 is the most frames one
    // encoder may be fed (memory), which shortens segments further, down to
    // one cycle.
    static SegmentPlan For(int rate, int64_t segmentFrames = 0, int64_t fedBudget = 0)
    {
        SegmentPlan plan;
        plan.samplesPerFrame = SamplesPerFrame(rate);
        plan.cycle = PaddingCycle(rate);
        int64_t longest = int64_t(kMaxSegmentSeconds) * rate / plan.samplesPerFrame;
        if (fedBudget > 0) {
            longest = std::min(longest, fedBudget - kPreRollFrames - kLookAheadFrames);
        }
        int64_t frames = segmentFrames > 0 ? (segmentFrames + plan.cycle - 1) / plan.cycle * plan.cycle
                                           : longest / plan.cycle * plan.cycle;
        plan.segmentFrames = std::max<int64_t>(frames, plan.cycle);
        return plan;
    }

    // First frame of segment k in the stream.
    int64_t Seam(int64_t k) const { return k == 0 ? 0 : kPreRollFrames + k * segmentFrames; }
    // First frame fed to segment k's encoder.
    int64_t EncoderStart(int64_t k) const { return k == 0 ? 0 : Seam(k) - kPreRollFrames; }
    // Frames of segment k's encoder output dropped before the segment's own.
    int64_t DroppedFrames(int64_t k) const { return Seam(k) - EncoderStart(k); }
    // Frames fed to segment k's encoder when the input goes on past it.
    int64_t FedFrames(int64_t k) const { return Seam(k + 1) + kLookAheadFrames - EncoderStart(k); }
};

} // namespace LameEnc
