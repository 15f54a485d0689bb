// A file name's bytes as text, and whether that text names the same file.
#pragma once

#include <QByteArray>
#include <QString>

// The name as text; usable is false when the bytes are not valid UTF-8 that
// encodes back to the same bytes (the text then holds U+FFFD and must never
// be used as a path).
QString DecodeFileName(const QByteArray& name, bool* usable);
