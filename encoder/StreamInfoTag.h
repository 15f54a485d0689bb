// The Info/LAME header of a stream made by several encoders. None of them
// counted the whole stream, so the header libmp3lame makes for one of them
// (lame_get_lametag_frame) serves as a template whose stream-dependent fields
// are set from the stitched frames: the last frame's mode extension, frame
// and byte counts, table of contents, padding, music length, music CRC and
// the tag's own CRC. Header-only.
#pragma once

#include "LameInfoFrame.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace LameEnc {

struct StreamTotals
{
    uint32_t frames = 0;        // audio frames, the header frame not counted
    uint64_t audioBytes = 0;    // bytes of those frames
    uint16_t musicCrc = 0;      // LameInfoFrame::Crc16 over those bytes in order
    int64_t samples = 0;        // input samples per channel
    int samplesPerFrame = 1152; // 1152 for MPEG-1, 576 otherwise
    int encoderDelay = 576;
    int kbps = 128;                    // the constant bit rate
    unsigned char lastHeaderByte3 = 0; // fourth header byte of the last audio frame
};

class StreamInfoTag
{
public:
    // Offset of "Info" in a header frame, or -1 when the frame holds none.
    static int TagOffset(const std::vector<unsigned char>& frame)
    {
        for (const int side : {9, 17, 32}) {
            const std::size_t at = 4 + static_cast<std::size_t>(side);
            if (frame.size() >= at + LameInfoFrame::kInfoBytes && std::memcmp(&frame[at], "Info", 4) == 0) {
                return static_cast<int>(at);
            }
        }
        return -1;
    }

    // The table of contents libmp3lame makes for a constant bit rate stream
    // of that many frames (its seek table keeps at most 400 points, halved as
    // it fills, each a running sum of bit rates; float rounding as there).
    static void ConstantToc(uint32_t frames, int kbps, unsigned char toc[100])
    {
        std::memset(toc, 0, 100);
        constexpr int kSize = 400;
        int bag[kSize] = {};
        int pos = 0;
        int want = 1;
        int seen = 0;
        int sum = 0;
        for (uint32_t f = 0; f < frames; ++f) {
            sum += kbps;
            if (++seen < want) {
                continue;
            }
            if (pos < kSize) {
                bag[pos++] = sum;
                seen = 0;
            }
            if (pos == kSize) {
                for (int i = 1; i < kSize; i += 2) {
                    bag[i / 2] = bag[i];
                }
                want *= 2;
                pos /= 2;
            }
        }
        if (pos <= 0) {
            return;
        }
        for (int i = 1; i < 100; ++i) {
            const float j = static_cast<float>(i) / 100.0f;
            int index = static_cast<int>(std::floor(j * static_cast<float>(pos)));
            index = std::min(index, pos - 1);
            const float act = static_cast<float>(bag[index]);
            const float total = static_cast<float>(sum);
            toc[i] = static_cast<unsigned char>(std::min(255, static_cast<int>(256.0 * act / total)));
        }
    }

    // Sets the stream-dependent fields of a template header frame. False when
    // the frame holds no Info header.
    static bool Rebuild(std::vector<unsigned char>& frame, const StreamTotals& t)
    {
        const int at = TagOffset(frame);
        if (at < 0) {
            return false;
        }
        frame[3] = static_cast<unsigned char>((frame[3] & 0xCF) | (t.lastHeaderByte3 & 0x30));
        unsigned char* p = frame.data() + at;
        const uint32_t bytes = static_cast<uint32_t>(t.audioBytes + frame.size());
        Put32(p + 8, t.frames);
        Put32(p + 12, bytes);
        ConstantToc(t.frames, t.kbps, p + 16);
        const int64_t padding = int64_t(t.frames) * t.samplesPerFrame - t.samples - t.encoderDelay;
        const int delay = std::clamp(t.encoderDelay, 0, 4095);
        const int pad = static_cast<int>(std::clamp<int64_t>(padding, 0, 4095));
        p[141] = static_cast<unsigned char>(delay >> 4);
        p[142] = static_cast<unsigned char>(((delay & 0x0F) << 4) | (pad >> 8));
        p[143] = static_cast<unsigned char>(pad & 0xFF);
        Put32(p + 148, bytes);
        p[152] = static_cast<unsigned char>(t.musicCrc >> 8);
        p[153] = static_cast<unsigned char>(t.musicCrc & 0xFF);
        const uint16_t crc = LameInfoFrame::Crc16(frame.data(), static_cast<std::size_t>(at + 154));
        p[154] = static_cast<unsigned char>(crc >> 8);
        p[155] = static_cast<unsigned char>(crc & 0xFF);
        return true;
    }

private:
    static void Put32(unsigned char* p, uint32_t v)
    {
        p[0] = static_cast<unsigned char>(v >> 24);
        p[1] = static_cast<unsigned char>(v >> 16);
        p[2] = static_cast<unsigned char>(v >> 8);
        p[3] = static_cast<unsigned char>(v);
    }
};

} // namespace LameEnc
