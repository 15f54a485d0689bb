// Parsing of tarnwick-join's command line.
#include "JoinOptions.h"

#include "SettingKeys.h"

#include <algorithm>
#include <iterator>

namespace {

// Names of the channel modes on the command line, indexed by LameChannel.
const char* const kChannelNames[] = {"auto", "mono", "stereo", "joint", "dual"};
// The names are indexed by channel mode, so there must be exactly one per mode the settings table
// names.
static_assert(std::size(kChannelNames) == std::size(k_aChannelModeNames));

// The values a table holds at the indexes the setting accepts.
QStringList ValuesOf(const int* table, const SettingKey& key, int first)
{
    QStringList values;
    // Values start at the larger of first and the setting's minimum and run to its maximum,
    // inclusive.
    for (int i = std::max(first, key.nMin); i <= key.nMax; ++i) {
        values << QString::number(table[i]);
    }
    return values;
}

QStringList BitrateValues()
{
    return ValuesOf(k_aBitrateTable, k_aSettingKeys[SETTING_LAMEBITS], 0);
}

// Index 0 of the rate table is "automatic", named "auto" here.
QStringList RateValues()
{
    // Passing first = 1 skips index 0; callers that accept "auto" add it themselves.
    return ValuesOf(k_aFreqTable, k_aSettingKeys[SETTING_FREQ], 1);
}

QStringList ChannelValues()
{
    QStringList values;
    const SettingKey& key = k_aSettingKeys[SETTING_LAMECHANNEL];
    for (int i = key.nMin; i <= key.nMax; ++i) {
        // Names are taken from the setting's minimum onward, so ParseChannels adds nMin back to a
        // list position.
        values << QLatin1String(kChannelNames[i]);
    }
    return values;
}

// "a, b or c"
QString OneOf(const QStringList& values)
{
    // A single value is returned as it is and an empty list gives an empty string, so "or" only
    // joins two or more values.
    if (values.size() < 2) {
        return values.join(QString());
    }
    return values.mid(0, values.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           values.last();
}

// The index in [first, key.nMax] of the table entry that text names as a
// number.
std::optional<int> IndexOf(const int* table, const SettingKey& key, int first, const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // The result is the table index, not the value; text that is not a number leaves ok false, so
    // the loop never runs and nullopt is returned, and a value listed twice gives its first index.
    for (int i = std::max(first, key.nMin); ok && i <= key.nMax; ++i) {
        if (table[i] == value) {
            return i;
        }
    }
    return std::nullopt;
}

bool ParseBitrate(const QString& text, JoinOptions& options, QString& error)
{
    // On failure the option is left as nullopt, and the message lists every accepted value.
    options.lameBits = IndexOf(k_aBitrateTable, k_aSettingKeys[SETTING_LAMEBITS], 0, text);
    if (!options.lameBits) {
        error = QStringLiteral("bad bit rate '%1': use one of %2")
                    .arg(text, BitrateValues().join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

bool ParseChannels(const QString& text, JoinOptions& options, QString& error)
{
    const QStringList values = ChannelValues();
    const qsizetype found = values.indexOf(text);
    if (found < 0) {
        error = QStringLiteral("bad channel mode '%1': use %2").arg(text, OneOf(values));
        return false;
    }
    // The position in the name list is offset by the setting's minimum; for example, "stereo" at
    // position 2 with nMin 0 gives 2.
    options.lameChannel = k_aSettingKeys[SETTING_LAMECHANNEL].nMin + static_cast<int>(found);
    return true;
}

bool ParseRate(const QString& text, JoinOptions& options, QString& error)
{
    if (text == QLatin1String("auto")) {
        // "auto" maps to index 0, which IndexOf with first = 1 never returns.
        options.freq = 0;
        return true;
    }
    options.freq = IndexOf(k_aFreqTable, k_aSettingKeys[SETTING_FREQ], 1, text);
    if (!options.freq) {
        error = QStringLiteral("bad sample rate '%1': use auto or one of %2")
                    .arg(text, RateValues().join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

bool ParseThreads(const QString& text, JoinOptions& options, QString& error)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // The accepted range is 1 to the encoder library's thread limit; text that is not a number
    // fails the same way.
    if (!ok || value < 1 || value > kMaxEncoderThreads) {
        error = QStringLiteral("bad thread count '%1': use 1 to %2").arg(text).arg(kMaxEncoderThreads);
        return false;
    }
    options.threads = value;
    return true;
}

// One option of the usage text: its names in a column of 25 characters, then
// its description, wrapped at 80 characters under that column.
QString OptionLine(const char* names, const QString& description)
{
    constexpr int kColumn = 25;
    constexpr int kWidth = 80;
    // Names are padded to 24 characters plus a space, so descriptions start in column 25.
    QString text = QString(QLatin1String(names)).leftJustified(kColumn - 1) + QLatin1Char(' ');
    int lineLength = kColumn;
    bool lineEmpty = true;
    for (const QString& word : description.split(QLatin1Char(' '))) {
        // A word wraps only when a line already holds text, so a word longer than the space left
        // still sits alone on its own line.
        if (!lineEmpty && lineLength + 1 + word.size() > kWidth) {
            text += QLatin1Char('\n') + QString(kColumn, QLatin1Char(' '));
            lineLength = kColumn;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            text += QLatin1Char(' ');
            ++lineLength;
        }
        text += word;
        lineLength += static_cast<int>(word.size());
        lineEmpty = false;
    }
    return text + QLatin1Char('\n');
}

} // namespace

bool ParseJoinOptions(const QStringList& args, JoinOptions& options, QString& error)
{
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        // Arguments without a leading dash, a lone "-", and everything after "--" are inputs, kept
        // in the order given.
        if (optionsEnded || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            options.inputs << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // "--name=value" is the same as "--name value".
        QString inlineValue;
        bool hasInlineValue = false;
        // Only long options are split at the first '='; "-o=x" stays whole and is rejected as an
        // unknown option.
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            const int eq = arg.indexOf(QLatin1Char('='));
            inlineValue = arg.mid(eq + 1);
            arg = arg.left(eq);
            hasInlineValue = true;
        }
        // Without an inline value the next argument is consumed even if it starts with a dash, and
        // i moves past it.
        const auto takeValue = [&](QString& value) {
            if (hasInlineValue) {
                value = inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = QStringLiteral("option '%1' needs a value").arg(arg);
                return false;
            }
            value = args[++i];
            return true;
        };
        // On an inline value this sets error and returns false; the flag is then stored as false,
        // and the check after the branches returns the error.
        const auto noValue = [&]() {
            if (hasInlineValue) {
                error = QStringLiteral("option '%1' takes no value").arg(arg);
                return false;
            }
            return true;
        };

        QString value;
        if (arg == QLatin1String("-o") || arg == QLatin1String("--output")) {
            if (!takeValue(value)) {
                return false;
            }
            // "--output=" passes takeValue with an empty value, so it is rejected here.
            if (value.isEmpty()) {
                error = QStringLiteral("option '%1' needs a file name").arg(arg);
                return false;
            }
            options.output = value;
        } else if (arg == QLatin1String("-b") || arg == QLatin1String("--bitrate")) {
            if (!takeValue(value) || !ParseBitrate(value, options, error)) {
                return false;
            }
        } else if (arg == QLatin1String("--channels")) {
            if (!takeValue(value) || !ParseChannels(value, options, error)) {
                return false;
            }
        } else if (arg == QLatin1String("--rate")) {
            if (!takeValue(value) || !ParseRate(value, options, error)) {
                return false;
            }
        } else if (arg == QLatin1String("--threads")) {
            if (!takeValue(value) || !ParseThreads(value, options, error)) {
                return false;
            }
        } else if (arg == QLatin1String("--overwrite")) {
            options.overwrite = noValue();
        } else if (arg == QLatin1String("-q") || arg == QLatin1String("--quiet")) {
            options.quiet = noValue();
        } else if (arg == QLatin1String("--skip-unusable")) {
            options.skipUnusable = noValue();
        } else if (arg == QLatin1String("--list")) {
            options.list = noValue();
        } else if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            options.help = noValue();
        } else {
            error = QStringLiteral("unknown option '%1'").arg(arg);
            return false;
        }
        // This catches the errors that noValue leaves behind, since the flag branches do not
        // return on their own.
        if (!error.isEmpty()) {
            return false;
        }
    }
    // Help needs no inputs or output, so the remaining checks are skipped.
    if (options.help) {
        return true;
    }
    if (options.inputs.isEmpty()) {
        error = QStringLiteral("no input file given");
        return false;
    }
    // A --list run prints cells and writes nothing, so it needs no output file.
    if (!options.list && options.output.isEmpty()) {
        error = QStringLiteral("no output file given (-o OUTPUT.mp3)");
        return false;
    }
    return true;
}

QString JoinUsageText()
{
    QStringList rates = RateValues();
    // The rate values leave out index 0, so "auto" is added back for the usage text.
    rates.prepend(QStringLiteral("auto"));
    return QStringLiteral("Usage: tarnwick-join [options] -o OUTPUT.mp3 INPUT.mp3...\n"
                          "Joins the input MP3 files, in the order given, into one newly encoded MP3 file.\n"
                          "\n"
                          "Options (those not given come from the application's Config.ini):\n") +
           OptionLine("  -o, --output FILE", QStringLiteral("the joined file")) +
           OptionLine("  -b, --bitrate KBPS", OneOf(BitrateValues())) +
           OptionLine("      --channels MODE", OneOf(ChannelValues())) +
           OptionLine("      --rate HZ", OneOf(rates)) +
           OptionLine("      --threads N",
                      QStringLiteral("encode on N threads at once (default: one per core; 1 = one encoder "
                                     "stream); the output is the same")) +
           OptionLine("      --overwrite",
                      QStringLiteral("replace an existing OUTPUT (otherwise a numbered name "
                                     "such as \"OUTPUT (2).mp3\" is used)")) +
           OptionLine("      --skip-unusable",
                      QStringLiteral("leave out inputs that cannot be read or decoded")) +
           OptionLine("      --list",
                      QStringLiteral("print the file list's cells of each FILE, join nothing")) +
           OptionLine("  -q, --quiet", QStringLiteral("no info lines and no progress line")) +
           OptionLine("  -h, --help", QStringLiteral("this text")) +
           QStringLiteral("\n"
                          "On success the absolute path of the joined file, its duration, sample rate,\n"
                          "channels and bit rate are printed on one tab-separated line.\n"
                          "Exit status: 0 joined, 1 the join failed, 2 bad usage.\n");
}
