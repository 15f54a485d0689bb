// The joined MP3 file as the encode stage writes it: buffered, with every
// failure remembered, so a full disk is noticed also when it shows only at
// flush or close.
#pragma once

#include <QString>

#include <cstdint>
#include <cstdio>

class OutputFile
{
public:
    OutputFile() = default;
    ~OutputFile() { Close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or truncates path for writing; false when it cannot.
    bool Open(const QString& path);
    // False when fewer bytes were written (the failure is remembered).
    bool Write(const unsigned char* data, uint32_t bytes);
    // Flushes and closes; false when anything written was lost.
    bool Close();

private:
    std::FILE* m_pFile = nullptr;
    bool m_bFailed = false;
};
