// One output stream made by several libmp3lame encoders at once: the input is
// cut into segments (SegmentPlan), each encoded with its pre-roll on a pool
// thread, and the segments' frames are returned in order as they complete.
#pragma once

#include "BladeEnc.h"
#include "SegmentPlan.h"
#include "StreamInfoTag.h"

#include <lame/lame.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace LameEnc {

// The entry points' code for a negative libmp3lame encoding result.
inline uint32_t CodeOfEncoderResult(int result)
{
    return result == -1 ? BE_ERR_BUFFER_TOO_SMALL : BE_ERR_ENCODE_FAILED;
}

class ParallelStream
{
public:
    // Makes a configured encoder, null on failure. Called on the calling
    // thread only, one encoder after another.
    using EncoderFactory = std::function<lame_global_flags*()>;

    // keepsHeaderFrame: the encoders put libmp3lame's empty header frame in
    // front of their output (Info header wanted and large enough). Uses
    // fewer threads than asked when their segments would not fit the input
    // budget (SegmentPlan::ThreadsWithinBudget).
    ParallelStream(EncoderFactory create, int rate, int channels, int kbps, int threads,
                   int64_t segmentFrames, bool keepsHeaderFrame);
    ~ParallelStream();
    ParallelStream(const ParallelStream&) = delete;
    ParallelStream& operator=(const ParallelStream&) = delete;

    // False when the first encoder could not be made.
    bool Valid() const { return m_filling != nullptr; }
    // Bytes one call can return at most: every segment in flight.
    std::size_t OutputBound() const;

    // BE_ERR_* codes as the entry points return them.
    uint32_t Encode(uint32_t samples, const float* left, const float* right, unsigned char* out,
                    std::size_t capacity, std::size_t* written);
    uint32_t Flush(unsigned char* out, std::size_t capacity, std::size_t* written);
    // Writes the whole stream's Info header at the start of the file (after
    // an ID3v2 tag). After a successful flush only.
    void WriteHeader(FILE* file);

private:
    struct Segment
    {
        ~Segment();
        int64_t index = 0;
        lame_global_flags* flags = nullptr;
        std::vector<float> left, right;
        std::size_t filled = 0; // samples per channel
        bool last = false;
        // Set by the pool thread, read after done under the mutex.
        std::vector<unsigned char> output;
        std::vector<unsigned char> headerTemplate;
        uint32_t error = 0;
        bool done = false;
    };

    std::unique_ptr<Segment> NewSegment(int64_t index);
    void Worker();
    // Ends the pool threads' work: they finish no further segment.
    void StopPool();
    void EncodeSegment(Segment& s);
    // Hands the filling segment to the pool and starts the next one.
    uint32_t Dispatch(bool last, unsigned char* out, std::size_t capacity, std::size_t* written);
    // Moves finished segments' frames, in order, into out; with wait, waits
    // until at most keep segments remain in flight.
    uint32_t Collect(std::size_t keep, unsigned char* out, std::size_t capacity, std::size_t* written);

    EncoderFactory m_create;
    SegmentPlan m_plan;
    int m_rate = 44100;
    int m_channels = 2;
    int m_kbps = 128;
    int m_threads = 1;
    bool m_headerFrame = false;

    std::unique_ptr<Segment> m_filling; // calling thread only
    bool m_failed = false;
    bool m_flushed = false;
    int64_t m_samples = 0;
    StreamTotals m_totals;
    std::vector<unsigned char> m_header;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<Segment>> m_inFlight; // in stream order
    std::deque<Segment*> m_queue;                    // not yet taken by a pool thread
    std::vector<std::pair<std::vector<float>, std::vector<float>>> m_spareInput;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_pool;
};

} // namespace LameEnc
