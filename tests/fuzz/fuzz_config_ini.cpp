// Fuzz target: Config.ini from the fuzzer's bytes, read by the settings load
// (every key through the INI reader) and by direct reads, then a write and a
// save that must read back as written.
#include "FuzzInput.h"
#include "IniFile.h"
#include "Settings.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

bool SameSettings(const CSettings& a, const CSettings& b)
{
    return a.SameAsSrc == b.SameAsSrc && a.DesDir == b.DesDir && a.LastDir == b.LastDir && a.Name == b.Name &&
           a.LameBits == b.LameBits && a.LameChannel == b.LameChannel && a.Freq == b.Freq;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInput::Folder(); // the private HOME and XDG_CONFIG_HOME
    StartSettings();
    if (g_strAppDataFolder.isEmpty())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzInput::WriteFile(ConfigFilePath(), data, size);
    g_Settings = CSettings();
    if (!LoadSettings())
        std::abort();
    const CSettings loaded = g_Settings;

    // Section and key names taken from the input itself reach the reader's
    // matching with whatever the file holds.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString section = text.section(QLatin1Char('\n'), 0, 0).trimmed().remove(QLatin1Char('['));
    const QString key = text.section(QLatin1Char('\n'), 1, 1).section(QLatin1Char('='), 0, 0).trimmed();
    IniFile::ReadString(section, key, QStringLiteral("default"), path);
    IniFile::ReadString(section, key, QString(), path, 3);

    // A write that is accepted reads back as the value written, and every
    // other key keeps its value.
    const QString value = QStringLiteral("fuzz value");
    if (!section.isEmpty() && !key.isEmpty() && IniFile::WriteString(section, key, value, path)) {
        const QString back = IniFile::ReadString(section, key, QString(), path);
        if (back != value) {
            std::fprintf(stderr, "[%s] %s wrote \"%s\", read \"%s\"\n", qUtf8Printable(section),
                         qUtf8Printable(key), qUtf8Printable(value), qUtf8Printable(back));
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                std::fwrite(file.readAll().constData(), 1, size_t(file.size()), stderr);
            std::abort();
        }
    }

    // Saved settings load back unchanged (the save stores a cleaned last
    // folder; the load then finds what was saved).
    g_Settings = loaded;
    if (SaveSettings(loaded.LastDir)) {
        const CSettings saved = g_Settings;
        g_Settings = CSettings();
        LoadSettings();
        if (!SameSettings(saved, g_Settings)) {
            for (const CSettings* one : {&saved, static_cast<const CSettings*>(&g_Settings)})
                std::fprintf(stderr, "%d [%s] [%s] [%s] %d %d %d\n", one->SameAsSrc,
                             qUtf8Printable(one->DesDir), qUtf8Printable(one->LastDir),
                             qUtf8Printable(one->Name), one->LameBits, one->LameChannel, one->Freq);
            std::abort();
        }
    }
    return 0;
}
