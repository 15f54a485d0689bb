// The seven Config.ini values in one table: section, key, kind, default,
// valid range and the member of CSettings each one fills. Loading, saving,
// the reset to defaults and the command line's option checks all read it.
#pragma once

#include "Settings.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <variant>

enum class SettingKind
{
    Number,       // a whole number in [nMin, nMax]; any other text reads as nDefault
    OutputFolder, // an absolute folder, kept with a trailing '/', or empty; default DefaultOutputFolder()
    Folder,       // an absolute folder, or empty (the default)
    FileName,     // a file name, sanitised on load; empty reads as pszDefault
};

struct SettingKey
{
    const char* pszSection;
    const char* pszKey;
    SettingKind kind;
    std::variant<int32_t CSettings::*, int16_t CSettings::*, QString CSettings::*> member;
    int nDefault = 0; // Number only
    int nMin = 0;
    int nMax = 0;
    const char* pszDefault = ""; // Folder and FileName only
};

// Rows of k_aSettingKeys, in the order a save writes them.
enum SettingIndex
{
    SETTING_SAMEASSRC,
    SETTING_DESDIR,
    SETTING_LASTDIR,
    SETTING_NAME,
    SETTING_LAMEBITS,
    SETTING_LAMECHANNEL,
    SETTING_FREQ,
    SETTING_COUNT
};

inline constexpr int LastIndexOf(const auto& table)
{
    return static_cast<int>(std::size(table)) - 1;
}

inline constexpr SettingKey k_aSettingKeys[] = {
    {.pszSection = "OUTPUT",
     .pszKey = "SameAsSrc",
     .kind = SettingKind::Number,
     .member = &CSettings::SameAsSrc,
     .nDefault = 0,
     .nMin = std::numeric_limits<int32_t>::min(),
     .nMax = std::numeric_limits<int32_t>::max()},
    {.pszSection = "OUTPUT",
     .pszKey = "DesDir",
     .kind = SettingKind::OutputFolder,
     .member = &CSettings::DesDir},
    {.pszSection = "OUTPUT", .pszKey = "LastDir", .kind = SettingKind::Folder, .member = &CSettings::LastDir},
    {.pszSection = "OUTPUT",
     .pszKey = "Name",
     .kind = SettingKind::FileName,
     .member = &CSettings::Name,
     .pszDefault = "Untitled"},
    {.pszSection = "MP3",
     .pszKey = "LameBits",
     .kind = SettingKind::Number,
     .member = &CSettings::LameBits,
     .nDefault = 11,
     .nMax = LastIndexOf(k_aBitrateTable)},
    {.pszSection = "MP3",
     .pszKey = "LameChannel",
     .kind = SettingKind::Number,
     .member = &CSettings::LameChannel,
     .nDefault = 0,
     .nMax = LastIndexOf(k_aChannelModeNames)},
    {.pszSection = "MP3",
     .pszKey = "Freq",
     .kind = SettingKind::Number,
     .member = &CSettings::Freq,
     .nDefault = 0,
     .nMax = LastIndexOf(k_aFreqTable)},
};
static_assert(std::size(k_aSettingKeys) == SETTING_COUNT);

// The value of a Number row in settings.
int SettingNumber(const CSettings& settings, const SettingKey& key);

// Every value at its default: the Config.ini defaults, and the output folder
// DefaultOutputFolder().
CSettings DefaultSettings();
