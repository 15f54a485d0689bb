// Fuzz target: the ID3v2 frame guard alone, on the bytes as a whole file.
#include "FuzzInput.h"
#include "Id3v2Guard.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Id3v2Probe probe = ProbeId3v2(FuzzInput::MemoryFile(data, size));
    // A tag found counts at least its 10-byte header.
    if (probe.bPresent && probe.nTagBytes < 10)
        std::abort();
    return 0;
}
