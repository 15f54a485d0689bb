// The encode stage's steps: opening the encoder and the output, the feed
// loop, and finishing the output.
#include "EncodeSession.h"

#include "ChunkScaler.h"
#include "ConversionTask.h"
#include "JoinProgress.h"
#include "JoinRun.h"
#include "OutputPath.h"

#include "TickCount.h"

#include <QFile>

#include <algorithm>

namespace {

QString CodeText(const char* format, uint32_t code)
{
    return QString::asprintf(format, static_cast<unsigned long>(code));
}

} // namespace

EncodeSession::EncodeSession(CConversionTask& task, CJoinRun& run) : m_task(task), m_run(run) {}

EncodeSession::~EncodeSession()
{
    if (m_bStreamOpen) {
        m_library.pCloseStream(m_hStream);
    }
}

bool EncodeSession::Fail(const QString& line)
{
    m_run.Log(line, LOG_ERROR);
    m_run.StopRun();
    return false;
}

bool EncodeSession::Open()
{
    return LoadLibrary() && OpenOutput() && OpenStream();
}

bool EncodeSession::LoadLibrary()
{
    // The box is answered before the run stops, as the user sees it.
    if (!m_library.Load()) {
        m_run.Log(QStringLiteral("Error loading lame_enc.so"), LOG_ERROR);
        m_run.ShowMessageBox(QStringLiteral("Error Loading Lame_enc.so"), MessageIcon::Error);
        m_run.StopRun();
        return false;
    }
    if (!m_library.Resolve()) {
        m_run.Log(QStringLiteral("Unable to get LAME interfaces"), LOG_ERROR);
        m_run.ShowMessageBox(QStringLiteral("Unable to Get LAME Interfaces"), MessageIcon::Error);
        m_run.StopRun();
        return false;
    }
    return true;
}

bool EncodeSession::OpenOutput()
{
    // Opening for writing truncates: never when the output is one of the
    // sources (the same path, or a link to it).
    const bool bIsSource =
        !m_task.m_bFreshOutput && IsOneOfTheSources(m_task.m_strOutputPath, *m_task.m_pFiles);
    if (bIsSource || !m_file.Open(m_task.m_strOutputPath)) {
        return Fail(QStringLiteral("Error creating file ") + m_task.m_strOutputPath);
    }
    return true;
}

bool EncodeSession::OpenStream()
{
    const EncoderConfig config = BuildEncoderConfig(m_task.m_nOutputRate, m_task.m_nOutputChannels,
                                                    m_run.m_Settings.LameChannel, m_run.m_Settings.LameBits);
    const bool bStereo = m_task.m_nOutputChannels == 2;
    uint32_t code = m_library.pInitStream(config.data(), &m_nChunk, &m_nBufferBytes, &m_hStream);
    if (code == BE_ERR_SUCCESSFUL) {
        m_bStreamOpen = true;
        if (m_nChunk == 0 || m_nBufferBytes == 0 || (bStereo && m_nChunk % 2 != 0)) {
            code = BE_ERR_INVALID_FORMAT_PARAMETERS;
        }
    }
    if (code != BE_ERR_SUCCESSFUL) {
        return Fail(CodeText("Error opening encoding stream (%lu)", code));
    }
    m_left.resize(bStereo ? m_nChunk / 2 : m_nChunk);
    m_right.resize(bStereo ? m_nChunk / 2 : 0);
    m_output.resize(m_nBufferBytes);
    return true;
}

bool EncodeSession::Feed()
{
    uint32_t want = m_nChunk;
    uint32_t dwLastUpdate = GetTickCount();
    while (m_run.IsRunning()) {
        if (m_run.IsPaused()) {
            Sleep(100);
            continue;
        }
        const uint32_t now = GetTickCount();
        if (ProgressUpdateDue(now, dwLastUpdate)) {
            dwLastUpdate = now;
            PostProgress(false);
        }
        uint32_t n = 0;
        if (!TakeChunk(want, n)) {
            Sleep(1);
            continue;
        }
        if (!EncodeChunk(n)) {
            return false;
        }
        CountEncoded(n);
        if (want == 0) {
            break;
        }
    }
    return true;
}

bool EncodeSession::TakeChunk(uint32_t& want, uint32_t& n) const
{
    RingBuffer<int, 1>* input = m_task.m_pEncoderInput;
    n = want;
    if (input->Used(0) >= want) {
        return true;
    }
    if (m_task.m_bDriverBusy.load(std::memory_order_acquire) ||
        m_task.m_bConverterBusy.load(std::memory_order_acquire)) {
        return false;
    }
    // Both producers idle: everything they wrote before going idle is
    // visible now, so the count taken here is the true rest.
    const uint32_t avail = input->Used(0);
    if (avail < want) {
        n = avail;
        want = 0;
    }
    return true;
}

bool EncodeSession::EncodeChunk(uint32_t n)
{
    const bool bStereo = m_task.m_nOutputChannels == 2;
    // Values straight from the ring to floats; a frame cut by the ring's
    // end is put together from both runs.
    m_task.m_pEncoderInput->ReadInPlace(n, 0, ChunkScaler(m_left.data(), bStereo ? m_right.data() : nullptr));
    uint32_t bytes = 0;
    const uint32_t code =
        bStereo
            ? m_library.pEncodeChunk(m_hStream, n / 2, m_left.data(), m_right.data(), m_output.data(), &bytes)
            : m_library.pEncodeChunk(m_hStream, n, m_left.data(), nullptr, m_output.data(), &bytes);
    if (code != BE_ERR_SUCCESSFUL) {
        return Fail(CodeText("beEncodeChunk() failed (%lu)", code));
    }
    WriteOutput(bytes);
    return true;
}

void EncodeSession::CountEncoded(uint32_t n)
{
    // This thread is the only writer during the task; the others read.
    const double secs = m_task.SecondsOf(n);
    m_run.m_nTaskEncoded.fetch_add(n, std::memory_order_release);
    m_run.m_nRunEncoded.fetch_add(n, std::memory_order_release);
    m_run.m_fRunSeconds.fetch_add(secs, std::memory_order_release);
    m_run.m_fTaskSeconds.fetch_add(secs, std::memory_order_release);
}

void EncodeSession::WriteOutput(uint32_t bytes)
{
    if (!m_file.Write(m_output.data(), std::min(bytes, m_nBufferBytes))) {
        ReportWriteError();
    }
}

void EncodeSession::ReportWriteError()
{
    // Logged once; the run stops after the current chunk.
    if (!m_bWriteFailed) {
        m_bWriteFailed = true;
        Fail(QStringLiteral("Output file write error"));
    }
}

void EncodeSession::Finish()
{
    uint32_t bytes = 0;
    const uint32_t code = m_library.pDeinitStream(m_hStream, m_output.data(), &bytes);
    if (code != BE_ERR_SUCCESSFUL) {
        Fail(CodeText("beExitStream failed (%lu)", code));
        return;
    }
    WriteOutput(bytes);
    m_library.pCloseStream(m_hStream);
    m_bStreamOpen = false;
    if (!m_file.Close()) {
        ReportWriteError();
    }
    WriteHeader();
    if (m_run.IsRunning()) {
        PostProgress(true);
    }
}

void EncodeSession::WriteHeader()
{
    // The header goes into the closed file; this also frees the stream.
    const QByteArray path = QFile::encodeName(m_task.m_strOutputPath);
    if (m_library.pWriteInfoTag) {
        m_library.pWriteInfoTag(m_hStream, path.constData());
    } else {
        m_library.pWriteVBRHeader(path.constData());
    }
}

void EncodeSession::PostProgress(bool bFinal)
{
    const float fTask =
        ComputePercent(m_run.m_nTaskEncoded.load(std::memory_order_acquire), m_task.m_nTotalSamples, bFinal);
    const float fRun = ComputePercent(m_run.m_nRunEncoded.load(std::memory_order_acquire),
                                      m_run.m_nRunTotal.load(std::memory_order_acquire), bFinal);
    // The final update waits until the receiver has shown it.
    m_run.PostProgress(fTask, fRun, bFinal);
}
