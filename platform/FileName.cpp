// Decoding file names: ASCII as it stands, anything else through the local
// 8-bit encoding of file names (UTF-8) with a round-trip check.
#include "FileName.h"

#include <QFile>

QString DecodeFileName(const QByteArray& name, bool* usable)
{
    bool ascii = true;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        *usable = true;
        return QString::fromLatin1(name);
    }
    const QString text = QString::fromUtf8(name);
    *usable = QFile::encodeName(text) == name;
    return text;
}
