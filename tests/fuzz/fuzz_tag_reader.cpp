// Fuzz target: reading one found file as the file list does (size, stream
// figures, the ID3v2 frame guard, ID3v2, APE and ID3v1 tags through TagLib,
// bit rate) on the bytes as a file on disk.
#include "FuzzInput.h"
#include "InformationReader.h"
#include "StreamReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInput::InitInfoDecoderOrAbort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzInput::DiskFile(QStringLiteral("input.mp3"), data, size);
    const FileRowData row = ReadFoundFile(g_hInfoDecoder, FoundFileOf(path));
    if (row.cells.size() != COL_COUNT)
        std::abort();
    return 0;
}
