// The segment-parallel encoder of lame_enc.so.
#include "ParallelStream.h"

#include "BladeEnc.h"
#include "LameInfoFrame.h"
#include "Mp3FrameLength.h"

#include <algorithm>
#include <cstring>

namespace LameEnc {

// Closes the encoder only if it is still open. EncodeSegment closes it and sets it to null on
// success, so this covers segments that failed, were never encoded or were dropped when the stream
// was destroyed.
ParallelStream::Segment::~Segment()
{
    if (flags) {
        lame_close(flags);
    }
}

// The thread count is clamped by ThreadsWithinBudget before anything else uses it. The plan's
// input budget is then computed from the clamped m_threads, not from the requested count.
ParallelStream::ParallelStream(EncoderFactory create, int rate, int channels, int kbps, int threads,
                               int64_t segmentFrames, bool keepsHeaderFrame)
    : m_create(std::move(create)), m_rate(rate), m_channels(channels), m_kbps(kbps),
      m_threads(SegmentPlan::ThreadsWithinBudget(rate, channels, threads)), m_headerFrame(keepsHeaderFrame)
{
    m_plan = SegmentPlan::For(rate, segmentFrames, SegmentPlan::FedBudget(rate, channels, m_threads));
    m_totals.samplesPerFrame = m_plan.samplesPerFrame;
    m_totals.kbps = kbps;
    // Segment 0 is made before any thread starts. If the factory fails, the constructor returns
    // with an empty pool, Valid() is false, and the destructor has no threads to join.
    m_filling = NewSegment(0);
    if (!m_filling) {
        return;
    }
    m_pool.reserve(static_cast<std::size_t>(m_threads));
    try {
        for (int i = 0; i < m_threads; ++i) {
            m_pool.emplace_back([this] { Worker(); });
        }
    } catch (...) {
        // No thread to be had: the ones started end before the error goes
        // on to the entry point.
        StopPool();
        // Every started std::thread must be joined before the vector is destroyed, or
        // std::terminate is called; StopPool first makes the threads return.
        for (std::thread& t : m_pool) {
            t.join();
        }
        throw;
    }
}

// Workers check m_stop between segments and EncodeSegment checks it before each frame, so these
// joins do not wait for whole segments. Segments still in m_inFlight are destroyed after the
// joins, and their destructors close their encoders.
ParallelStream::~ParallelStream()
{
    StopPool();
    for (std::thread& t : m_pool) {
        t.join();
    }
}

void ParallelStream::StopPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so a worker cannot test its wait predicate, miss this store, and
        // then sleep through the notify.
        m_stop.store(true, std::memory_order_release);
    }
    // Wakes the threads waiting for work: they end now, not at the close.
    m_changed.notify_all();
}

std::size_t ParallelStream::OutputBound() const
{
    // One frame's bytes at m_kbps, rounded up by one. For example, 1152 samples per frame at 128
    // kbit/s and 44100 Hz: 144 * 128000 / 44100 = 417, plus 1 = 418.
    const std::size_t frameBytes =
        static_cast<std::size_t>(m_plan.samplesPerFrame / 8 * m_kbps * 1000 / m_rate + 1);
    // A segment's own frames, its look-ahead, the flush's last frames and the
    // header frame.
    const std::size_t segmentFrames = static_cast<std::size_t>(
        SegmentPlan::kPreRollFrames + m_plan.segmentFrames + SegmentPlan::kLookAheadFrames + 4);
    // Room for m_threads + 1 segments, plus 7200 bytes of slack.
    return static_cast<std::size_t>(m_threads + 1) * segmentFrames * frameBytes + 7200;
}

// Returns null when the factory fails. Input buffers left by finished segments are reused, and
// resize keeps their capacity. The right buffer stays empty for mono.
std::unique_ptr<ParallelStream::Segment> ParallelStream::NewSegment(int64_t index)
{
    auto s = std::make_unique<Segment>();
    s->index = index;
    s->flags = m_create();
    if (!s->flags) {
        return nullptr;
    }
    {
        // The input buffers of a finished segment, when there is one.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_spareInput.empty()) {
            s->left = std::move(m_spareInput.back().first);
            s->right = std::move(m_spareInput.back().second);
            m_spareInput.pop_back();
        }
    }
    // The size is this segment's fed frames (pre-roll included) times the samples per frame, per
    // channel.
    const std::size_t samples = static_cast<std::size_t>(m_plan.FedFrames(index) * m_plan.samplesPerFrame);
    s->left.resize(samples);
    s->right.resize(m_channels == 2 ? samples : 0);
    return s;
}

void ParallelStream::Worker()
{
    for (;;) {
        Segment* s = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Stop wins over queued work. Segments still in m_queue are never marked done, which
            // is why nothing waits on them once the stream has failed or is being destroyed.
            m_changed.wait(lock,
                           [this] { return m_stop.load(std::memory_order_acquire) || !m_queue.empty(); });
            if (m_stop.load(std::memory_order_acquire)) {
                return;
            }
            // A raw pointer: the Segment is owned by m_inFlight and stays alive until Collect
            // removes it, which happens only after done is set.
            s = m_queue.front();
            m_queue.pop_front();
        }
        try {
            EncodeSegment(*s);
        } catch (...) {
            // Out of memory on this thread: the stream fails, the process
            // goes on.
            s->error = BE_ERR_ENCODE_FAILED;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set under the mutex so that Collect, whose wait predicate reads done, also sees
            // output and error as written before it.
            s->done = true;
        }
        m_changed.notify_all();
    }
}

void ParallelStream::EncodeSegment(Segment& s)
{
    const int spf = m_plan.samplesPerFrame;
    std::vector<unsigned char> raw;
    // Sized for libmp3lame's documented worst case for one call, 1.25 times the samples plus 7200
    // bytes.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(spf) * 5 / 4 + 7200);
    // About one segment's share of OutputBound.
    raw.reserve(OutputBound() / static_cast<std::size_t>(m_threads + 1));
    for (std::size_t at = 0; at < s.filled; at += static_cast<std::size_t>(spf)) {
        if (m_stop.load(std::memory_order_acquire)) {
            s.error = BE_ERR_ENCODE_FAILED;
            return;
        }
        // Feeds one frame of samples per call; the last chunk can be shorter.
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(spf), s.filled - at));
        const int result = lame_encode_buffer_float(s.flags, s.left.data() + at,
                                                    m_channels == 2 ? s.right.data() + at : nullptr, n,
                                                    buffer.data(), static_cast<int>(buffer.size()));
        if (result < 0) {
            s.error = CodeOfEncoderResult(result);
            return;
        }
        raw.insert(raw.end(), buffer.begin(), buffer.begin() + result);
    }
    // Only the last segment is flushed. The others are cut by frame count below, and their
    // look-ahead frames cover the output the encoder still holds.
    if (s.last) {
        const int result = lame_encode_flush(s.flags, buffer.data(), static_cast<int>(buffer.size()));
        if (result < 0) {
            s.error = CodeOfEncoderResult(result);
            return;
        }
        raw.insert(raw.end(), buffer.begin(), buffer.begin() + result);
    }
    if (s.index == 0 && m_headerFrame) {
        // The first call, with no buffer, returns the size needed; the second fills the header.
        // Only segment 0's encoder wrote the header frame at the stream's start.
        s.headerTemplate.resize(lame_get_lametag_frame(s.flags, nullptr, 0));
        s.headerTemplate.resize(
            lame_get_lametag_frame(s.flags, s.headerTemplate.data(), s.headerTemplate.size()));
    }
    // The input buffers go to the next segment: reused rather than freed, so
    // the allocator's growing mmap threshold does not leave freed segments
    // in the heap, and the input held stays at (threads + 1) buffers.
    lame_close(s.flags);
    s.flags = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_spareInput.emplace_back(std::move(s.left), std::move(s.right));
    }

    // Segment 0 keeps everything up to the next seam, the header frame
    // included; later ones drop their header frame and pre-roll.
    const int64_t header = m_headerFrame ? 1 : 0;
    // For example, segment 0 drops nothing and keeps the header frame plus Seam(1) frames. Segment
    // k drops the header frame plus DroppedFrames(k) and keeps segmentFrames.
    const int64_t drop = s.index == 0 ? 0 : header + m_plan.DroppedFrames(s.index);
    const int64_t keep = s.index == 0 ? header + m_plan.Seam(1) : m_plan.segmentFrames;
    std::size_t at = 0;
    std::size_t begin = 0;
    int64_t frame = 0;
    // Walks whole frames by their header lengths. A non-last segment stops after drop + keep
    // frames; the last segment walks to the end of its output.
    while (at + 4 <= raw.size() && (s.last || frame < drop + keep)) {
        const std::size_t n = Mp3FrameLength(&raw[at]);
        if (n == 0 || at + n > raw.size()) {
            break;
        }
        at += n;
        // begin becomes the byte offset just past the dropped frames. With drop 0 it stays 0,
        // which the assign below also selects.
        if (++frame == drop) {
            begin = at;
        }
    }
    // Fails when too few frames came out, or when the last segment's output does not parse as
    // whole frames right to its end.
    if (frame < drop || (!s.last && frame < drop + keep) || (s.last && at != raw.size())) {
        s.error = BE_ERR_ENCODE_FAILED;
        return;
    }
    s.output.assign(raw.begin() + static_cast<std::ptrdiff_t>(drop == 0 ? 0 : begin),
                    raw.begin() + static_cast<std::ptrdiff_t>(at));
}

// Takes finished segments from the front only, so output keeps stream order. While more than keep
// are in flight it blocks on the oldest; after that it takes only those already done.
uint32_t ParallelStream::Collect(std::size_t keep, unsigned char* out, std::size_t capacity,
                                 std::size_t* written)
{
    for (;;) {
        std::unique_ptr<Segment> s;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_inFlight.empty()) {
                return BE_ERR_SUCCESSFUL;
            }
            if (m_inFlight.size() > keep) {
                m_changed.wait(lock, [this] { return m_inFlight.front()->done; });
            } else if (!m_inFlight.front()->done) {
                return BE_ERR_SUCCESSFUL;
            }
            s = std::move(m_inFlight.front());
            m_inFlight.pop_front();
        }
        if (s->error) {
            return s->error;
        }
        // The segment has already been removed. On this error Encode and Flush mark the stream
        // failed and return no bytes.
        if (*written + s->output.size() > capacity) {
            return BE_ERR_BUFFER_TOO_SMALL;
        }
        if (!s->headerTemplate.empty()) {
            m_header = std::move(s->headerTemplate);
        }
        std::size_t at = 0;
        if (s->index == 0 && m_headerFrame && !s->output.empty()) {
            // The header frame is still copied to out but is left out of the totals.
            at = Mp3FrameLength(s->output.data()); // the header frame is no audio
        }
        // Per-frame totals (music CRC, audio bytes, frame count, last header byte 3), which Flush
        // passes to StreamInfoTag::Rebuild.
        while (at + 4 <= s->output.size()) {
            const std::size_t n = Mp3FrameLength(&s->output[at]);
            m_totals.musicCrc = LameInfoFrame::Crc16(&s->output[at], n, m_totals.musicCrc);
            m_totals.audioBytes += n;
            m_totals.lastHeaderByte3 = s->output[at + 3];
            ++m_totals.frames;
            at += n;
        }
        std::memcpy(out + *written, s->output.data(), s->output.size());
        *written += s->output.size();
    }
}

uint32_t ParallelStream::Dispatch(bool last, unsigned char* out, std::size_t capacity, std::size_t* written)
{
    // At most one segment per thread in flight besides the one filling.
    if (const uint32_t code = Collect(static_cast<std::size_t>(m_threads) - 1, out, capacity, written)) {
        return code;
    }
    std::unique_ptr<Segment> next;
    if (!last) {
        next = NewSegment(m_filling->index + 1);
        if (!next) {
            return BE_ERR_ENCODE_FAILED;
        }
        // The next encoder starts inside this segment: copy the overlap.
        const std::size_t from = static_cast<std::size_t>(
            (m_plan.EncoderStart(next->index) - m_plan.EncoderStart(m_filling->index)) *
            m_plan.samplesPerFrame);
        next->filled = m_filling->filled - from;
        std::copy(m_filling->left.begin() + static_cast<std::ptrdiff_t>(from),
                  m_filling->left.begin() + static_cast<std::ptrdiff_t>(m_filling->filled),
                  next->left.begin());
        if (m_channels == 2) {
            std::copy(m_filling->right.begin() + static_cast<std::ptrdiff_t>(from),
                      m_filling->right.begin() + static_cast<std::ptrdiff_t>(m_filling->filled),
                      next->right.begin());
        }
    }
    m_filling->last = last;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Queued for the workers and appended to m_inFlight under one lock, so Collect's order
        // matches the queue.
        m_queue.push_back(m_filling.get());
        m_inFlight.push_back(std::move(m_filling));
    }
    m_changed.notify_all();
    m_filling = std::move(next);
    return BE_ERR_SUCCESSFUL;
}

// Copies input into the filling segment, dispatching each time it fills. It then collects only the
// segments already done, without waiting.
uint32_t ParallelStream::Encode(uint32_t samples, const float* left, const float* right, unsigned char* out,
                                std::size_t capacity, std::size_t* written)
{
    *written = 0;
    if (m_failed || m_flushed) {
        return BE_ERR_ENCODE_FAILED;
    }
    uint32_t code = BE_ERR_SUCCESSFUL;
    std::size_t taken = 0;
    while (taken < samples && code == BE_ERR_SUCCESSFUL) {
        Segment& s = *m_filling;
        const std::size_t n = std::min<std::size_t>(samples - taken, s.left.size() - s.filled);
        std::copy(left + taken, left + taken + n, s.left.begin() + static_cast<std::ptrdiff_t>(s.filled));
        if (m_channels == 2) {
            std::copy(right + taken, right + taken + n,
                      s.right.begin() + static_cast<std::ptrdiff_t>(s.filled));
        }
        s.filled += n;
        taken += n;
        if (s.filled == s.left.size()) {
            code = Dispatch(false, out, capacity, written);
        }
    }
    if (code == BE_ERR_SUCCESSFUL) {
        // keep equals the number in flight, so Collect never blocks here.
        code = Collect(m_inFlight.size(), out, capacity, written);
    }
    m_samples += static_cast<int64_t>(samples);
    if (code != BE_ERR_SUCCESSFUL) {
        // Nothing after a failure: stop the pool's work, return no bytes.
        m_failed = true;
        // Bytes already copied into out are discarded by setting written to 0; later calls fail at
        // once.
        StopPool();
        *written = 0;
    }
    return code;
}

uint32_t ParallelStream::Flush(unsigned char* out, std::size_t capacity, std::size_t* written)
{
    *written = 0;
    if (m_failed) {
        return BE_ERR_ENCODE_FAILED;
    }
    if (m_flushed) {
        return BE_ERR_SUCCESSFUL;
    }
    // The partly filled segment goes out as the last one and is flushed. Collect(0) then waits for
    // every segment.
    uint32_t code = Dispatch(true, out, capacity, written);
    if (code == BE_ERR_SUCCESSFUL) {
        code = Collect(0, out, capacity, written);
    }
    if (code != BE_ERR_SUCCESSFUL) {
        m_failed = true;
        StopPool();
        *written = 0;
        return code;
    }
    m_flushed = true;
    m_totals.samples = m_samples;
    // If Rebuild fails, the header is cleared so WriteHeader writes nothing.
    if (!m_header.empty() && !StreamInfoTag::Rebuild(m_header, m_totals)) {
        m_header.clear();
    }
    return BE_ERR_SUCCESSFUL;
}

void ParallelStream::WriteHeader(FILE* file)
{
    // Overwrites the header frame at the start of the file with the rebuilt one, after any ID3v2
    // tag. Nothing is written when the tag size could not be read.
    if (!m_flushed || m_header.empty() || !file) {
        return;
    }
    // After an ID3v2 tag, as libmp3lame writes it.
    const long start = LameInfoFrame::Id3v2Size(file);
    if (start >= 0 && std::fseek(file, start, SEEK_SET) == 0) {
        std::fwrite(m_header.data(), 1, m_header.size(), file);
        std::fflush(file);
    }
}

} // namespace LameEnc
