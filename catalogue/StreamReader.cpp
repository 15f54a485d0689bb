// The stream half of the information reader.
#include "StreamReader.h"

#include "FileDescriptor.h"
#include "TextFormat.h"

#include <mpg123.h>
#include <unistd.h>

// A non-null value also marks libmpg123 as initialised, which NewInfoHandle checks.
mpg123_handle* g_hInfoDecoder = nullptr;

// Repeat calls return true at once, so mpg123_init runs only until a handle exists; on failure the
// error code of mpg123_init or mpg123_new is turned into the text.
bool InitInfoDecoder(QString* pError)
{
    if (g_hInfoDecoder) {
        return true;
    }
    int error = mpg123_init();
    if (error == MPG123_OK) {
        g_hInfoDecoder = mpg123_new(nullptr, &error);
    }
    if (!g_hInfoDecoder) {
        if (pError) {
            *pError = QString::fromUtf8(mpg123_plain_strerror(error));
        }
        return false;
    }
    // The quiet flag keeps libmpg123 from printing its own messages on stderr.
    mpg123_param(g_hInfoDecoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    return true;
}

mpg123_handle* NewInfoHandle()
{
    if (!g_hInfoDecoder) {
        return nullptr;
    }
    // Errors are not reported here; a null result is all the caller gets.
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (handle) {
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    }
    return handle;
}

void FreeInfoHandle(mpg123_handle* handle)
{
    if (handle) {
        mpg123_delete(handle);
    }
}

void ExitInfoDecoder()
{
    if (g_hInfoDecoder) {
        mpg123_delete(g_hInfoDecoder);
        g_hInfoDecoder = nullptr;
    }
}

namespace {

QString TroubleText(mpg123_handle* handle)
{
    // Without a handle there is no per-handle error, so the plain text for MPG123_OK is used.
    const char* text = handle ? mpg123_strerror(handle) : mpg123_plain_strerror(MPG123_OK);
    return FormatText("Trouble with mpg123: %s", text ? text : "");
}

} // namespace

StreamOpenResult ReadStreamFigures(mpg123_handle* handle, const QString& path, CAudioFileInfo& info,
                                   QString* troubleText, bool* durationKnown)
{
    const FileDescriptor fd = OpenRegularFile(path);
    if (!fd.IsOpen()) {
        if (durationKnown) {
            *durationKnown = false;
        }
        info.m_bUnusable = 1;
        return StreamOpenResult::NotReadable;
    }
    return ReadStreamFiguresFromFd(handle, fd.Get(), info, troubleText, durationKnown);
}

StreamOpenResult ReadStreamFiguresFromFd(mpg123_handle* handle, int fd, CAudioFileInfo& info,
                                         QString* troubleText, bool* durationKnown)
{
    if (durationKnown) {
        *durationKnown = false;
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // mpg123_open_fd reads from the descriptor's current offset, so it is rewound first; any
    // failure closes the handle and reports Trouble.
    if (!handle || ::lseek(fd, 0, SEEK_SET) != 0 || mpg123_open_fd(handle, fd) != MPG123_OK ||
        mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) {
        if (troubleText) {
            *troubleText = TroubleText(handle);
        }
        if (handle) {
            mpg123_close(handle);
        }
        info.m_bUnusable = 1;
        return StreamOpenResult::Trouble;
    }
    const off_t frames = mpg123_length(handle);
    // The handle is closed as soon as the length is known; the descriptor stays open for the
    // caller.
    mpg123_close(handle);

    // durationKnown stays false here, so an unknown length adds nothing to the total.
    if (frames < 0) {
        // The length is unknown: never a negative duration.
        info.m_bUnusable = 1;
        return StreamOpenResult::Ok;
    }
    // The length is in samples per channel, so it is multiplied out; for example, 441,000 × 2
    // channels gives 882,000.
    info.m_nSamples = static_cast<int64_t>(frames) * channels;
    info.m_nChannels = static_cast<uint32_t>(channels);
    info.m_nSampleRate = static_cast<uint32_t>(rate);
    info.m_dDuration = CAudioFileInfo::DurationOf(info.m_nSamples, info.m_nSampleRate, info.m_nChannels);
    if (durationKnown) {
        *durationKnown = true;
    }
    // A zero figure makes the row unusable even though durationKnown was already set.
    if (info.m_nChannels == 0 || info.m_nSampleRate == 0 || info.m_nSamples == 0) {
        info.m_bUnusable = 1;
    }
    return StreamOpenResult::Ok;
}
