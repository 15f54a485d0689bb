// Where the fuzz targets put the fuzzer's bytes for readers that take a
// descriptor or a path, and the private folders they run in.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace FuzzInput {

// A private folder under $TMPDIR (made once per process, removed at exit);
// HOME and XDG_CONFIG_HOME point into it, so no reader touches the user's
// own profile or Config.ini.
QString Folder();

// One memory file per process, holding exactly the given bytes; the
// descriptor stays open and is reused for every input.
int MemoryFile(const uint8_t* data, size_t size);

// The file at path holding exactly the given bytes.
QString WriteFile(const QString& path, const uint8_t* data, size_t size);

// The file Folder()/name holding exactly the given bytes (reused per input).
QString DiskFile(const QString& name, const uint8_t* data, size_t size);

// Starts the information reader's libmpg123 handle, or aborts the run.
void InitInfoDecoderOrAbort();

} // namespace FuzzInput
