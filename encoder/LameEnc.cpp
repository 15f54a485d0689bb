// Entry points of lame_enc.so: a BladeEnc-style MP3 encoder interface over
// libmp3lame (see BladeEnc.h for the behaviour).
#include "BladeEnc.h"
#include "StreamRegistry.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

using LameEnc::CodeOfEncoderResult;
using LameEnc::EncoderStream;
using LameEnc::ParallelStream;
using LameEnc::StreamPtr;
using LameEnc::StreamRegistry;

namespace {

// Keeps the encoder's messages off the terminal of the host program.
void DiscardMessage(const char*, va_list) {}

// Accepts only the nine MPEG sample rates. The output rate is forced to equal the input rate, so
// any other input rate makes ReadSettings refuse the record.
bool IsMpegRate(int32_t rate)
{
    switch (rate) {
    case 8000:
    case 11025:
    case 12000:
    case 16000:
    case 22050:
    case 24000:
    case 32000:
    case 44100:
    case 48000:
        return true;
    default:
        return false;
    }
}

// What the record asks for.
struct StreamSettings
{
    int32_t rate = 0;
    // Starts at two channels. Only the mono mode lowers it to one, so stereo, joint stereo and
    // dual channel all encode two.
    int channels = 2;
    MPEG_mode mode = JOINT_STEREO;
    int32_t kbps = 0;
    int quality = -1; // -1: the encoder's default
    bool writeInfoTag = false;
    bool noReservoir = false;
};

// Checks the three header fields first and returns BE_ERR_INVALID_FORMAT if any differs. It then
// checks each value and returns BE_ERR_INVALID_FORMAT_PARAMETERS on the first bad one. Settings
// are filled as the checks pass, so after an error they may be partly set and must not be used.
uint32_t ReadSettings(const unsigned char* config, StreamSettings* settings)
{
    if (BeGetInt32(config, BE_OFS_KIND) != BE_CONFIG_KIND_LAME ||
        BeGetInt32(config, BE_OFS_VERSION) != BE_CONFIG_VERSION ||
        BeGetInt32(config, BE_OFS_SIZE) != BE_CONFIG_SIZE) {
        return BE_ERR_INVALID_FORMAT;
    }
    settings->rate = BeGetInt32(config, BE_OFS_SAMPLE_RATE);
    const int32_t resample = BeGetInt32(config, BE_OFS_RESAMPLE_RATE);
    // A resample rate of 0 stands for the input rate, and any other value must repeat it. For
    // example, 44,100 with 0 or 44,100 passes, while 44,100 with 48,000 is refused.
    if (!IsMpegRate(settings->rate) || (resample != 0 && resample != settings->rate)) {
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    switch (BeGetInt32(config, BE_OFS_MODE)) {
    case BE_MODE_STEREO:
        settings->mode = STEREO;
        break;
    case BE_MODE_JSTEREO:
        settings->mode = JOINT_STEREO;
        break;
    case BE_MODE_DUALCHANNEL:
        settings->mode = DUAL_CHANNEL;
        break;
    case BE_MODE_MONO:
        settings->mode = MONO;
        settings->channels = 1;
        break;
    default:
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    settings->kbps = BeGetInt32(config, BE_OFS_BITRATE);
    // Any bit rate from 1 to 640 kbit/s passes here. libmp3lame may settle on a different allowed
    // rate, which InitStream reads back with lame_get_brate for the parallel encoder.
    if (settings->kbps <= 0 || settings->kbps > 640 || BeGetInt32(config, BE_OFS_ENABLE_VBR) != 0) {
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    const uint16_t qualityWord = BeGetInt16(config, BE_OFS_QUALITY);
    const unsigned low = qualityWord & 0xFFu;
    // Take quality 2, stored as 0xFD02: the high byte 253 equals 255 - 2 and the low byte is at
    // most 9, so quality 2 is used. A word like 0x0102 fails, because 1 is not 253, and leaves
    // quality at -1, the encoder's default.
    if ((qualityWord >> 8) == 255u - low && low <= 9) {
        settings->quality = static_cast<int>(low);
    }
    settings->writeInfoTag = BeGetInt32(config, BE_OFS_WRITE_VBR_HEADER) != 0;
    settings->noReservoir = BeGetInt32(config, BE_OFS_NO_RESERVOIR) != 0;
    return BE_ERR_SUCCESSFUL;
}

// Encoder threads of a stream: BE_THREADS_VARIABLE, else one per core.
// One means a single encoder stream.
int EncoderThreads()
{
    // Text that atoi reads as below 1, including non-numbers, falls through to the core count.
    // Larger values are capped, so 100 gives BE_MAX_THREADS (64).
    if (const char* value = std::getenv(BE_THREADS_VARIABLE)) {
        const int n = std::atoi(value);
        if (n >= 1) {
            return std::min(n, BE_MAX_THREADS);
        }
    }
    // hardware_concurrency can report 0 when the count is unknown, and the max with 1 still yields
    // one encoder.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// Frames per segment asked for by the tests (TARNWICK_ENCODER_SEGMENT_FRAMES),
// 0 for the normal length.
int64_t SegmentFramesSetting()
{
    // A negative value is raised to 0, which selects the normal segment length.
    const char* value = std::getenv("TARNWICK_ENCODER_SEGMENT_FRAMES");
    return value ? std::max(0LL, std::atoll(value)) : 0;
}

// Creates and configures the encoder; null when libmp3lame refuses.
// lame_init_params fills process-wide tables (its quantizer's power tables):
// one encoder at a time. The parallel encoder makes a segment's encoder
// while others encode; each call stores the very values already in those
// tables, so the encoders reading them see no change.
lame_global_flags* CreateEncoder(const StreamSettings& s)
{
    // This function-local mutex serialises every encoder creation across all streams and threads.
    // Without it, two lame_init_params calls could fill the shared tables at once.
    static std::mutex creating;
    std::lock_guard<std::mutex> lock(creating);
    lame_global_flags* flags = lame_init();
    if (!flags) {
        return nullptr;
    }
    // The message callbacks are replaced before lame_init_params runs, so messages from
    // initialisation are discarded as well.
    lame_set_errorf(flags, DiscardMessage);
    lame_set_msgf(flags, DiscardMessage);
    lame_set_debugf(flags, DiscardMessage);
    lame_set_num_channels(flags, s.channels);
    lame_set_in_samplerate(flags, s.rate);
    // Without this libmp3lame picks its own output rate for low bit rates
    // (44.1 kHz at 96 kbit/s would come out at 32 kHz).
    lame_set_out_samplerate(flags, s.rate);
    lame_set_mode(flags, s.mode);
    lame_set_VBR(flags, vbr_off);
    lame_set_brate(flags, s.kbps);
    if (s.quality >= 0) {
        lame_set_quality(flags, s.quality);
    }
    lame_set_bWriteVbrTag(flags, s.writeInfoTag ? 1 : 0);
    lame_set_disable_reservoir(flags, s.noReservoir ? 1 : 0);
    lame_set_findReplayGain(flags, 0);
    lame_set_decode_on_the_fly(flags, 0);
    lame_set_write_id3tag_automatic(flags, 0);
    // A refused configuration closes the half-built encoder here. Callers therefore only ever
    // receive null or a fully initialised encoder.
    if (lame_init_params(flags) < 0) {
        lame_close(flags);
        return nullptr;
    }
    return flags;
}

// Clears the handle first, so a failing call leaves 0, which is never a valid stream. The stream
// is registered only after every step succeeds, so no handle is issued for a stream that failed to
// set up.
uint32_t InitStream(const unsigned char* config, uint32_t* samplesPerChunk, uint32_t* outputBufferBytes,
                    BeStream* handle)
{
    if (handle) {
        *handle = 0;
    }
    // A null record is reported as a format error. A null output pointer is reported as a
    // parameter error instead.
    if (!config) {
        return BE_ERR_INVALID_FORMAT;
    }
    if (!samplesPerChunk || !outputBufferBytes || !handle) {
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    StreamSettings settings;
    if (const uint32_t code = ReadSettings(config, &settings)) {
        return code;
    }
    auto stream = std::make_shared<EncoderStream>();
    stream->flags = CreateEncoder(settings);
    if (!stream->flags) {
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    stream->ownInfo.Init(stream->flags, settings.writeInfoTag);
    stream->channels = settings.channels;
    stream->writeInfoTag = settings.writeInfoTag;
    // Stereo gives 1152 x 2 = 2,304 values per chunk. The buffer is then (2304 x 5 + 3) / 4 + 7200
    // = 2,880 + 7,200 = 10,080 bytes; mono gives 1,440 + 7,200 = 8,640.
    stream->samplesPerChunk = BE_SAMPLES_PER_FRAME * static_cast<uint32_t>(settings.channels);
    // Worst case of one call: 1.25 x samples + 7,200 bytes.
    stream->outputBytes = (stream->samplesPerChunk * 5 + 3) / 4 + 7200;
    // Several encoders need frames that stand alone (no bit reservoir) and
    // libmp3lame's own header frame when a header is wanted.
    const int threads = EncoderThreads();
    // The parallel path needs more than one thread, no bit reservoir and an inactive ownInfo;
    // otherwise the single encoder in flags handles the stream. The lambda copies settings, so
    // each segment's encoder is built from the same record.
    if (threads > 1 && settings.noReservoir && !stream->ownInfo.Active()) {
        stream->parallel = std::make_unique<ParallelStream>(
            [settings] { return CreateEncoder(settings); }, settings.rate, settings.channels,
            lame_get_brate(stream->flags), threads, SegmentFramesSetting(), settings.writeInfoTag);
        if (!stream->parallel->Valid()) {
            return BE_ERR_INVALID_FORMAT_PARAMETERS;
        }
        // The reported buffer size is raised to the parallel bound, because one chunk may return
        // several segments' output at once.
        stream->outputBytes =
            std::max<uint32_t>(stream->outputBytes, static_cast<uint32_t>(stream->parallel->OutputBound()));
    }
    *samplesPerChunk = stream->samplesPerChunk;
    *outputBufferBytes = stream->outputBytes;
    *handle = StreamRegistry::Instance().Add(std::move(stream));
    return BE_ERR_SUCCESSFUL;
}

uint32_t EncodeChunk(BeStream handle, uint32_t samplesPerChannel, const float* left, const float* right,
                     unsigned char* output, uint32_t* bytesWritten)
{
    if (bytesWritten) {
        *bytesWritten = 0;
    }
    // The handle is looked up before the per-stream mutex is taken. Every later check and encode
    // runs under that mutex, so calls on one stream are serialised.
    const StreamPtr stream = StreamRegistry::Instance().FindOpen(handle);
    if (!stream) {
        return BE_ERR_INVALID_HANDLE;
    }
    std::lock_guard<std::mutex> lock(stream->mutex);
    // Checks run in a fixed order: handle, then pointers and count, then flushed state, then an
    // empty chunk. So a zero count after the flush still fails, and a zero count before it needs
    // no sample pointers.
    if (!output || !bytesWritten || samplesPerChannel > BE_SAMPLES_PER_FRAME) {
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    if (stream->flushed) {
        return BE_ERR_ENCODE_FAILED;
    }
    if (samplesPerChannel == 0) {
        return BE_ERR_SUCCESSFUL;
    }
    // right is required only for two channels. For mono it is ignored, and null is passed to
    // libmp3lame.
    if (!left || (stream->channels == 2 && !right)) {
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    if (stream->parallel) {
        std::size_t written = 0;
        const uint32_t code =
            stream->parallel->Encode(samplesPerChannel, left, right, output, stream->outputBytes, &written);
        *bytesWritten = static_cast<uint32_t>(written);
        return code;
    }
    // Room for the placeholder Info frame in front of the first output.
    const std::size_t reserve = stream->ownInfo.Reserve();
    // libmp3lame writes after the reserved bytes and is told only the room left behind them. A
    // negative result is one of its error codes, which CodeOfEncoderResult maps to a BE code.
    const int result = lame_encode_buffer_float(stream->flags, left, stream->channels == 2 ? right : nullptr,
                                                static_cast<int>(samplesPerChannel), output + reserve,
                                                static_cast<int>(stream->outputBytes - reserve));
    if (result < 0) {
        return CodeOfEncoderResult(result);
    }
    *bytesWritten = static_cast<uint32_t>(stream->ownInfo.Place(output, static_cast<std::size_t>(result)));
    return BE_ERR_SUCCESSFUL;
}

// bytesWritten is cleared first, so a repeated flush reports success with zero bytes. flushed is
// set only when a flush succeeds, so a failed flush can be called again.
uint32_t Flush(BeStream handle, unsigned char* output, uint32_t* bytesWritten)
{
    if (bytesWritten) {
        *bytesWritten = 0;
    }
    const StreamPtr stream = StreamRegistry::Instance().FindOpen(handle);
    if (!stream) {
        return BE_ERR_INVALID_HANDLE;
    }
    std::lock_guard<std::mutex> lock(stream->mutex);
    if (!output || !bytesWritten) {
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    if (stream->flushed) {
        return BE_ERR_SUCCESSFUL;
    }
    if (stream->parallel) {
        std::size_t written = 0;
        const uint32_t code = stream->parallel->Flush(output, stream->outputBytes, &written);
        if (code == BE_ERR_SUCCESSFUL) {
            stream->flushed = true;
        }
        *bytesWritten = static_cast<uint32_t>(written);
        return code;
    }
    const std::size_t reserve = stream->ownInfo.Reserve();
    const int result =
        lame_encode_flush(stream->flags, output + reserve, static_cast<int>(stream->outputBytes - reserve));
    if (result < 0) {
        return CodeOfEncoderResult(result);
    }
    stream->flushed = true;
    *bytesWritten = static_cast<uint32_t>(stream->ownInfo.Place(output, static_cast<std::size_t>(result)));
    return BE_ERR_SUCCESSFUL;
}

// Rewrites the placeholder frame at the start of the file with the Info header.
void WriteTag(EncoderStream& stream, const char* path)
{
    // tagWritten is set before the file is opened, so a path that cannot be opened still uses up
    // the stream's single write. The three branches follow how the stream was encoded: segments,
    // ownInfo's placeholder, or libmp3lame's own tag frame.
    std::lock_guard<std::mutex> lock(stream.mutex);
    if (!path || !stream.flushed || !stream.writeInfoTag || stream.tagWritten) {
        return;
    }
    stream.tagWritten = true;
    FILE* file = std::fopen(path, "rb+");
    if (!file) {
        return;
    }
    if (stream.parallel) {
        stream.parallel->WriteHeader(file);
    } else if (stream.ownInfo.Active()) {
        stream.ownInfo.Write(stream.flags, file);
    } else {
        lame_mp3_tags_fid(stream.flags, file);
    }
    std::fclose(file);
}

} // namespace

// No exception ever leaves an entry point: allocation failures become codes.

extern "C" BE_EXPORT uint32_t beInitStream(const unsigned char* config, uint32_t* samplesPerChunk,
                                           uint32_t* outputBufferBytes, BeStream* stream)
{
    // Any exception, such as a failed allocation, is reported as BE_ERR_NO_MORE_HANDLES rather
    // than leaving the C interface.
    try {
        return InitStream(config, samplesPerChunk, outputBufferBytes, stream);
    } catch (...) {
        return BE_ERR_NO_MORE_HANDLES;
    }
}

extern "C" BE_EXPORT uint32_t beEncodeChunkFloatS16NI(BeStream stream, uint32_t samplesPerChannel,
                                                      const float* left, const float* right,
                                                      unsigned char* output, uint32_t* bytesWritten)
{
    try {
        return EncodeChunk(stream, samplesPerChannel, left, right, output, bytesWritten);
    } catch (...) {
        return BE_ERR_ENCODE_FAILED;
    }
}

extern "C" BE_EXPORT uint32_t beDeinitStream(BeStream stream, unsigned char* output, uint32_t* bytesWritten)
{
    try {
        return Flush(stream, output, bytesWritten);
    } catch (...) {
        return BE_ERR_ENCODE_FAILED;
    }
}

extern "C" BE_EXPORT uint32_t beCloseStream(BeStream stream)
{
    try {
        // Close answers false for a null, unknown or already closed handle, which becomes
        // BE_ERR_INVALID_HANDLE.
        return StreamRegistry::Instance().Close(stream) ? BE_ERR_SUCCESSFUL : BE_ERR_INVALID_HANDLE;
    } catch (...) {
        return BE_ERR_ENCODE_FAILED;
    }
}

extern "C" BE_EXPORT void beWriteInfoTag(BeStream stream, const char* path)
{
    try {
        // Closed streams are searched first, then open ones. A handle that matches neither does
        // nothing, and WriteTag itself ignores a stream that is not flushed or did not ask for the
        // header.
        if (const StreamPtr closed = StreamRegistry::Instance().TakeClosed(stream)) {
            WriteTag(*closed, path);
        } else if (const StreamPtr open = StreamRegistry::Instance().FindOpen(stream)) {
            // Flushed but not yet closed: write now, the close frees it.
            WriteTag(*open, path);
        }
    } catch (...) {
    }
}

extern "C" BE_EXPORT void beWriteVBRHeader(const char* path)
{
    try {
        // Takes only the most recently closed stream. When there is none, nothing is written and
        // the file at path is left untouched.
        if (const StreamPtr closed = StreamRegistry::Instance().TakeMostRecentClosed()) {
            WriteTag(*closed, path);
        }
    } catch (...) {
    }
}
