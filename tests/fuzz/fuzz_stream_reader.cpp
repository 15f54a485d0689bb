// Fuzz target: the stream reader (libmpg123 through the information
// reader's handle) on the bytes as a whole file.
#include "FuzzInput.h"
#include "StreamReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInput::InitInfoDecoderOrAbort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CAudioFileInfo info;
    QString trouble;
    bool durationKnown = false;
    const StreamOpenResult result = ReadStreamFiguresFromFd(g_hInfoDecoder, FuzzInput::MemoryFile(data, size),
                                                            info, &trouble, &durationKnown);
    // Figures are either all usable or the record says it is not.
    if (result == StreamOpenResult::Ok && !info.m_bUnusable &&
        (info.m_nSampleRate == 0 || info.m_nChannels == 0 || info.m_nSamples <= 0))
        std::abort();
    if (result == StreamOpenResult::Trouble && trouble.isEmpty())
        std::abort();
    return 0;
}
