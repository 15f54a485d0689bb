// One task's pass through the encoder: the library, the output file and the
// encoder stream, opened, fed from the task's input ring and finished.
#pragma once

#include "EncoderLibrary.h"
#include "OutputFile.h"

#include <QString>

#include <cstdint>
#include <vector>

class CConversionTask;
class CJoinRun;

// The steps of the encode stage, run in order on the encode thread: Open,
// Feed, Finish. A failing step logs its line as an error and stops the run.
// The stream and the file are closed when the session ends, on every way out.
class EncodeSession
{
public:
    EncodeSession(CConversionTask& task, CJoinRun& run);
    ~EncodeSession();
    EncodeSession(const EncodeSession&) = delete;
    EncodeSession& operator=(const EncodeSession&) = delete;

    // Loads lame_enc.so, creates the output file, opens the stream and
    // makes the buffers. False when any of them failed.
    bool Open();
    // Encodes the input ring until both producers are done and the ring is
    // drained, or until the run stops. False when a chunk was refused.
    bool Feed();
    // Flushes the stream, closes the file, writes the header frame and
    // delivers the final progress while the run goes on.
    void Finish();

private:
    bool LoadLibrary();
    bool OpenOutput();
    bool OpenStream();
    // How many values the next chunk takes, or false while the producers
    // are still busy and the ring holds less than want. The last chunk
    // (producers idle) takes the rest and sets want to 0.
    bool TakeChunk(uint32_t& want, uint32_t& n) const;
    bool EncodeChunk(uint32_t n);
    void CountEncoded(uint32_t n);
    void WriteOutput(uint32_t bytes);
    void ReportWriteError();
    void WriteHeader();
    void PostProgress(bool bFinal);
    // Logs line as an error, stops the run; false.
    bool Fail(const QString& line);

    CConversionTask& m_task;
    CJoinRun& m_run;
    // Declared in this order so the stream is closed before the file.
    CEncoderLibrary m_library;
    OutputFile m_file;
    BeStream m_hStream = 0;
    bool m_bStreamOpen = false;
    bool m_bWriteFailed = false;

    uint32_t m_nChunk = 0;       // values per chunk, as the library asks
    uint32_t m_nBufferBytes = 0; // bytes of output per call, at most
    std::vector<float> m_left, m_right;
    std::vector<unsigned char> m_output;
};
