// The output settings: start values, Config.ini load and save, the output
// summary text.
#include "Settings.h"

#include "FileDescriptor.h"
#include "FolderTree.h"
#include "HostHooks.h"
#include "IniFile.h"
#include "KnownFolders.h"
#include "SettingKeys.h"
#include "TextFormat.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// The settings the program runs with. They start from the CSettings member defaults, StartSettings
// gives DesDir its default and Config.ini overwrites them, and SaveSettings writes them back
// through TextToSave.
CSettings g_Settings;
// Stays empty until StartSettings finds an application-data folder; while empty, LoadSettings
// fails and ResetSettings deletes nothing.
QString g_strAppDataFolder;

namespace {

// The window's refresh of the output summary; set and called on the UI thread.
std::function<void()> s_summaryHook;

// False when Config.ini has no usable place (the folder could not be named,
// made, or the empty file could not be created): nothing is written then.
bool s_bConfigUsable = false;

// One more character than a value may hold, so a value that was cut shows.
constexpr int kProbeChars = IniFile::kMaxValueChars + 1;

// Reads are made with kProbeChars, one more than a value may hold, so a result longer than
// kMaxValueChars means the stored value did not fit.
bool WasCut(const QString& value)
{
    return value.size() > IniFile::kMaxValueChars;
}

// Only ENOENT counts as missing; any other stat failure (a folder that cannot be searched, for
// example) counts as present, so StartSettings then tries to load and LoadSettings reports the
// error instead of a new file being made.
bool IsMissing(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}

// O_EXCL makes the call fail when the file already exists, so success means this call created it;
// a failing close also counts as failure.
bool CreateEmptyFile(const QString& path)
{
    FileDescriptor fd(
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    return fd.IsOpen() && fd.Close() == 0;
}

// "/home/u/Music" becomes "/home/u/Music/", a path already ending in '/' is unchanged, and an
// empty path becomes "/".
QString WithTrailingSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    return path;
}

// A text row's default: the default output folder is found afresh each time.
QString DefaultText(const SettingKey& key)
{
    return key.kind == SettingKind::OutputFolder ? DefaultOutputFolder() : QLatin1String(key.pszDefault);
}

// A Number row: text that is not a whole number or lies outside the row's
// range gives the default.
int NumberFromText(const SettingKey& key, const QString& text)
{
    // The text is parsed as a 64-bit number, so text beyond the int range still fails the range
    // check rather than wrapping. Example: LameBits "17" is above nMax 16 (17 bitrates), and "-1"
    // or "" also fail, each giving the default 11.
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok && value >= key.nMin && value <= key.nMax ? static_cast<int>(value) : key.nDefault;
}

// A text row: a value cut at the buffer size, or a path from another system,
// is not used.
QString TextFromFile(const SettingKey& key, const QString& text)
{
    // The fallback is worked out first; for the output folder, that means DefaultOutputFolder is
    // asked again on every load.
    const QString fallback = DefaultText(key);
    if (WasCut(text)) {
        return fallback;
    }
    switch (key.kind) {
    case SettingKind::OutputFolder:
        // An empty output folder is kept empty, and a relative one such as "Music" gives the
        // fallback.
        if (text.isEmpty()) {
            return text;
        }
        return QDir::isAbsolutePath(text) ? WithTrailingSlash(text) : fallback;
    case SettingKind::Folder:
        return QDir::isAbsolutePath(text) ? text : fallback;
    // "a:b" becomes "a_b"; only an empty text sanitises to empty, which then reads as "Untitled".
    case SettingKind::FileName: {
        const QString name = SanitizeFileName(text);
        return name.isEmpty() ? fallback : name;
    }
    // Number rows never get here: LoadKey sends them to NumberFromText.
    case SettingKind::Number:
        break;
    }
    return text;
}

void SetNumber(CSettings& settings, const SettingKey& key, int value)
{
    // Values have already passed the row's range check, and the int16 rows' ranges (0..16, 0..4,
    // 0..9) fit the cast.
    if (const auto* member = std::get_if<int32_t CSettings::*>(&key.member)) {
        settings.*(*member) = value;
    } else if (const auto* member16 = std::get_if<int16_t CSettings::*>(&key.member)) {
        settings.*(*member16) = static_cast<int16_t>(value);
    }
}

QString& TextOf(CSettings& settings, const SettingKey& key)
{
    // std::get throws for a row that does not hold a QString member; callers pass only text rows,
    // and each text row in the table names a QString.
    return settings.*std::get<QString CSettings::*>(key.member);
}

void LoadKey(const SettingKey& key, const QString& path)
{
    const QString section = QLatin1String(key.pszSection);
    const QString name = QLatin1String(key.pszKey);
    // A number is read with an empty default, so a missing key fails to parse and becomes
    // nDefault. A text row is read with its default, and even that still passes TextFromFile's
    // checks.
    if (key.kind == SettingKind::Number) {
        SetNumber(g_Settings, key, NumberFromText(key, IniFile::ReadString(section, name, QString(), path)));
    } else {
        TextOf(g_Settings, key) =
            TextFromFile(key, IniFile::ReadString(section, name, DefaultText(key), path, kProbeChars));
    }
}

QString TextToSave(const SettingKey& key)
{
    if (key.kind == SettingKind::Number) {
        // int16 members are widened through SettingNumber and written in decimal.
        return FormatText("%d", SettingNumber(g_Settings, key));
    }
    return TextOf(g_Settings, key);
}

} // namespace

QString ConfigFilePath()
{
    // With no application-data folder this yields "/Config.ini", so every caller checks the
    // folder, or s_bConfigUsable, first.
    return g_strAppDataFolder + QStringLiteral("/Config.ini");
}

QString DefaultOutputFolder()
{
    for (const QString& folder : {KnownFolders::MusicFolder(), KnownFolders::DesktopFolder()}) {
        if (!folder.isEmpty()) {
            return WithTrailingSlash(folder);
        }
    }
    return WithTrailingSlash(KnownFolders::HomeFolder());
}

// Only these eight characters change; control characters pass through, and CleanFileName removes
// those.
QString SanitizeFileName(const QString& text)
{
    QString result = text;
    for (const QChar c : {u'/', u'"', u'<', u'>', u'|', u'*', u'?', u':'}) {
        result.replace(c, QLatin1Char('_'));
    }
    return result;
}

QString CleanFileName(const QString& text)
{
    // Example: "  a/b\n " loses the '\n', is trimmed to "a/b", and is sanitised to "a_b".
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control) {
            result += c;
        }
    }
    return SanitizeFileName(result.trimmed());
}

void ShowOutputSummary()
{
    if (s_summaryHook) {
        s_summaryHook();
    }
}

void SetOutputSummaryHook(std::function<void()> hook)
{
    s_summaryHook = std::move(hook);
}

int LoadSettings()
{
    const QString path = ConfigFilePath();
    QFile probe(path);
    // A missing file is not an error: every key then reads its default. The probe open only tests
    // readability and is closed before IniFile reads.
    if (g_strAppDataFolder.isEmpty() || (!IsMissing(path) && !probe.open(QIODevice::ReadOnly))) {
        ShowHostMessage(QStringLiteral("An Error Occurred while loading settings!"), MessageIcon::Error);
        return 0;
    }
    probe.close();

    for (const SettingKey& key : k_aSettingKeys) {
        LoadKey(key, path);
    }
    return 1;
}

int SaveSettings(const QString& lastDir)
{
    // Returns 0 without a message when StartSettings found no usable place.
    if (!s_bConfigUsable) {
        return 0;
    }
    // A folder name that would not read back as written is stored empty.
    g_Settings.LastDir = lastDir.trimmed() == lastDir && !lastDir.contains(QLatin1Char('\n')) &&
                                 !lastDir.contains(QLatin1Char('\r')) && !lastDir.contains(QChar(0))
                             ? lastDir
                             : QString();

    const QString path = ConfigFilePath();
    // Rows are written in table order, and the first failed write stops the loop, so keys before
    // it may already be saved.
    for (const SettingKey& key : k_aSettingKeys) {
        if (!IniFile::WriteString(QLatin1String(key.pszSection), QLatin1String(key.pszKey), TextToSave(key),
                                  path)) {
            ShowHostMessage(QStringLiteral("An error occurred while saving settings!"), MessageIcon::Error);
            return 0;
        }
    }
    return 1;
}

bool ResetSettings()
{
    // Defaults are applied before the delete, so they hold even when unlink fails; a file that is
    // already gone counts as deleted.
    g_Settings = DefaultSettings();
    if (g_strAppDataFolder.isEmpty()) {
        return true;
    }
    return ::unlink(QFile::encodeName(ConfigFilePath()).constData()) == 0 || errno == ENOENT;
}

int SettingNumber(const CSettings& settings, const SettingKey& key)
{
    if (const auto* member = std::get_if<int32_t CSettings::*>(&key.member)) {
        return settings.*(*member);
    }
    if (const auto* member16 = std::get_if<int16_t CSettings::*>(&key.member)) {
        return settings.*(*member16);
    }
    // Reached only for a text row, which has no number.
    return 0;
}

CSettings DefaultSettings()
{
    // Starts from the CSettings member defaults; every table row is then overwritten, and DesDir
    // gets DefaultOutputFolder.
    CSettings settings;
    for (const SettingKey& key : k_aSettingKeys) {
        if (key.kind == SettingKind::Number) {
            SetNumber(settings, key, key.nDefault);
        } else {
            TextOf(settings, key) = DefaultText(key);
        }
    }
    return settings;
}

void StartSettings()
{
    // DesDir gets its default first, so it holds one even when no folder is found; the flag is
    // cleared so a repeated call starts over.
    g_Settings.DesDir = DefaultOutputFolder();
    s_bConfigUsable = false;

    const QString appData = KnownFolders::AppDataFolder();
    if (appData.isEmpty()) {
        g_strAppDataFolder.clear();
        return;
    }
    g_strAppDataFolder = appData + QStringLiteral("/Tarnwick");
    // When the folder cannot be created, g_strAppDataFolder stays set but s_bConfigUsable stays
    // false, so nothing is loaded or saved.
    if (!QFileInfo(g_strAppDataFolder).isDir() && !CreateFolderTree(g_strAppDataFolder)) {
        ShowHostMessage(FormatText("Fail to create folder %s !!", qUtf8Printable(g_strAppDataFolder)),
                        MessageIcon::None);
        return;
    }
    const QString path = ConfigFilePath();
    if (!IsMissing(path)) {
        s_bConfigUsable = true;
        LoadSettings();
    } else {
        // A new empty file loads nothing, so g_Settings keeps the values it already held.
        s_bConfigUsable = CreateEmptyFile(path);
    }
}

int SelectedBitrate()
{
    // An index outside the table falls back to the row default 11, which selects 128 kbps.
    const int index = g_Settings.LameBits;
    return index >= 0 && index < static_cast<int>(std::size(k_aBitrateTable))
               ? k_aBitrateTable[index]
               : k_aBitrateTable[k_aSettingKeys[SETTING_LAMEBITS].nDefault];
}

int SelectedFrequency()
{
    const int index = g_Settings.Freq;
    // An index outside the table gives 0, which the summary shows as automatic.
    return index >= 0 && index < static_cast<int>(std::size(k_aFreqTable)) ? k_aFreqTable[index] : 0;
}

QString OutputSummaryText()
{
    // Example: LameBits 11, Freq 8 and LameChannel 3 give "  MP3:  CBR 128 kbps; 44100 Hz; Joint
    // Stereo;". %3d pads 8 kbps to "  8", and a channel index outside the table leaves out the
    // channel part.
    QString text = QStringLiteral("MP3:  ");
    if (SelectedFrequency() == 0) {
        text += FormatText("CBR %3d kbps; Automatic Frequency;", SelectedBitrate());
    } else {
        text += FormatText("CBR %3d kbps; %5d Hz;", SelectedBitrate(), SelectedFrequency());
    }
    const int channel = g_Settings.LameChannel;
    if (channel >= 0 && channel < static_cast<int>(std::size(k_aChannelModeNames))) {
        text += FormatText(" %s;", k_aChannelModeNames[channel]);
    }
    return QStringLiteral("  ") + text;
}
