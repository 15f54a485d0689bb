// The joined MP3 file as the encode stage writes it.
#include "OutputFile.h"

#include <QFile>

bool OutputFile::Open(const QString& path)
{
    // "e": not inherited by programs the host may start.
    m_pFile = std::fopen(QFile::encodeName(path).constData(), "w+be");
    if (m_pFile) {
        std::setvbuf(m_pFile, nullptr, _IOFBF, 1 << 16);
    }
    return m_pFile != nullptr;
}

bool OutputFile::Write(const unsigned char* data, uint32_t bytes)
{
    if (bytes > 0 && std::fwrite(data, 1, bytes, m_pFile) != bytes) {
        m_bFailed = true;
        return false;
    }
    return true;
}

bool OutputFile::Close()
{
    if (!m_pFile) {
        return !m_bFailed;
    }
    if (std::fflush(m_pFile) != 0 || std::ferror(m_pFile)) {
        m_bFailed = true;
    }
    if (std::fclose(m_pFile) != 0) {
        m_bFailed = true;
    }
    m_pFile = nullptr;
    return !m_bFailed;
}
