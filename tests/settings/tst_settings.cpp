// The output settings: start, Config.ini load and save, bad files, the
// output summary.
#include "HostHooks.h"
#include "SettingKeys.h"
#include "Settings.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QVariant>

namespace {

// One message box that the hook caught, with its text and icon, kept in the order shown so tests
// can count the messages and check each one.
struct ShownMessage
{
    QString text;
    MessageIcon icon;
};

// Decodes the whole file as UTF-8, or gives an empty string when the file cannot be opened, so a
// missing Config.ini reads the same as an empty one.
QString ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// When the open fails, QVERIFY returns only from this helper. The failure is still recorded, but
// the calling test goes on.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The members named by their Config.ini keys, spelled out here rather than
// taken from the settings table, so a row that fills the wrong member shows.
int NumberNamed(const QString& key)
{
    // Built anew on every call, so it holds the values of g_Settings at the moment of the call.
    // The int16_t members widen to int.
    const QHash<QString, int> numbers = {{QStringLiteral("SameAsSrc"), g_Settings.SameAsSrc},
                                         {QStringLiteral("LameBits"), g_Settings.LameBits},
                                         {QStringLiteral("LameChannel"), g_Settings.LameChannel},
                                         {QStringLiteral("Freq"), g_Settings.Freq}};
    // Any key outside the four, such as "Name", gives -999, which none of the expected values
    // uses.
    return numbers.value(key, -999);
}

// Returns a pointer into g_Settings, so callers can read or assign through it. It gives nullptr
// for number keys, and textValues dereferences the result without a check, so its rows may only
// use these three keys.
QString* TextNamed(const QString& key)
{
    if (key == QLatin1String("DesDir")) {
        return &g_Settings.DesDir;
    }
    if (key == QLatin1String("LastDir")) {
        return &g_Settings.LastDir;
    }
    return key == QLatin1String("Name") ? &g_Settings.Name : nullptr;
}

// Text keys are tried first. The three MP3 fields are cut to int16_t with static_cast, while
// SameAsSrc keeps the full int. A key that matches nothing is ignored.
void SetNamed(const QString& key, const QVariant& value)
{
    if (QString* text = TextNamed(key)) {
        *text = value.toString();
    } else if (key == QLatin1String("SameAsSrc")) {
        g_Settings.SameAsSrc = value.toInt();
    } else if (key == QLatin1String("LameBits")) {
        g_Settings.LameBits = static_cast<int16_t>(value.toInt());
    } else if (key == QLatin1String("LameChannel")) {
        g_Settings.LameChannel = static_cast<int16_t>(value.toInt());
    } else if (key == QLatin1String("Freq")) {
        g_Settings.Freq = static_cast<int16_t>(value.toInt());
    }
}

// A text key gives a QString variant and any other key gives an int variant from NumberNamed,
// matching the variant types that the savedValueReadsBack rows use.
QVariant ValueNamed(const QString& key)
{
    if (const QString* text = TextNamed(key)) {
        return *text;
    }
    return NumberNamed(key);
}

// The exact bytes expected from a save right after a reset, with %1 filled by
// DefaultOutputFolder(). Key order, the blank line between the sections and the final newline all
// count, because the file is compared whole. LameBits=11 is the 128 kbps of the start summary.
const char* const kDefaultFile = "[OUTPUT]\nSameAsSrc=0\nDesDir=%1\nLastDir=\nName=Untitled\n"
                                 "\n[MP3]\nLameBits=11\nLameChannel=0\nFreq=0\n";

} // namespace

// Every test works on the global g_Settings and on a Tarnwick folder under XDG_CONFIG_HOME. Most
// therefore begin with FreshStart or StartWith, so the result does not depend on the order in
// which tests run.
class TestSettings : public QObject
{
    Q_OBJECT

    QList<ShownMessage> m_messages;
    // XDG_CONFIG_HOME as it was when the run began. Tests that point the variable elsewhere put it
    // back from here.
    QString m_configHome;

    // Back to the program's start values and a fresh, empty config folder.
    void FreshStart()
    {
        g_Settings = CSettings();
        m_messages.clear();
        // Only the Tarnwick subfolder is removed, so the rest of the config home stays.
        QDir(m_configHome + QStringLiteral("/Tarnwick")).removeRecursively();
        // Set again on every fresh start, which undoes any test that pointed it at another place.
        // The start builds g_strAppDataFolder from this variable, as the first test checks.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome));
    }

    QString Config() const { return m_configHome + QStringLiteral("/Tarnwick/Config.ini"); }

    // The folder must be made again because FreshStart has just removed it, and QFile does not
    // create missing parent folders. Writing the file before StartSettings means the start finds
    // an existing Config.ini.
    void StartWith(const QByteArray& contents)
    {
        FreshStart();
        QDir().mkpath(m_configHome + QStringLiteral("/Tarnwick"));
        WriteAll(Config(), contents);
        StartSettings();
    }

private slots:
    void initTestCase()
    {
        m_configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
        // ~/Music must exist so that DefaultOutputFolder() gives home/Music/, which the
        // fresh-start test expects.
        QDir().mkpath(QDir::homePath() + QStringLiteral("/Music"));
        // Each message is recorded and answered with kAnswerOk, so no box waits for a user.
        SetMessageBoxHook([this](const QString& text, MessageIcon icon) {
            m_messages.append({text, icon});
            return kAnswerOk;
        });
    }

    // The hook's lambda captures this, so it is cleared before the test object goes away.
    void cleanupTestCase() { SetMessageBoxHook({}); }

    // With no folder present, the start makes the folder and an empty Config.ini of size 0, shows
    // no message and keeps every start value.
    void freshStartCreatesEmptyFileAndKeepsDefaults()
    {
        FreshStart();
        StartSettings();
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(g_strAppDataFolder, m_configHome + QStringLiteral("/Tarnwick"));
        QVERIFY(QFile::exists(Config()));
        QCOMPARE(QFileInfo(Config()).size(), 0);
        QCOMPARE(g_Settings.Name, QStringLiteral("Untitled"));
        QCOMPARE(g_Settings.DesDir, QDir::homePath() + QStringLiteral("/Music/"));
        QCOMPARE(g_Settings.LastDir, QString());
        QCOMPARE(OutputSummaryText(),
                 QStringLiteral("  MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;"));
    }

    // The columns are raw codes, not kbps or Hz. From these rows, bits 0, 7, 11, 13, 14 and 16
    // give 8, 64, 128, 192, 224 and 320 kbps, and freq 1, 5, 8 and 9 give 8000, 22050, 44100 and
    // 48000 Hz. Freq code 0 and channel code 0 read as Automatic, and channel codes 1 to 4 give
    // Mono, Stereo, Joint Stereo and Dual Channel.
    void summary_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("freq");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("text");
        QTest::newRow("start values")
            << 11 << 0 << 0 << "CBR 128 kbps; Automatic Frequency; Automatic Channel;";
        QTest::newRow("192 automatic")
            << 13 << 0 << 0 << "CBR 192 kbps; Automatic Frequency; Automatic Channel;";
        QTest::newRow("224 automatic")
            << 14 << 0 << 0 << "CBR 224 kbps; Automatic Frequency; Automatic Channel;";
        QTest::newRow("44100 joint") << 11 << 8 << 3 << "CBR 128 kbps; 44100 Hz; Joint Stereo;";
        // The numbers are right-aligned, kbps in three places and Hz in five, so 8 becomes "  8
        // kbps" and 8000 becomes " 8000 Hz".
        QTest::newRow("8 kbps 8000 mono") << 0 << 1 << 1 << "CBR   8 kbps;  8000 Hz; Mono;";
        QTest::newRow("320 48000 stereo") << 16 << 9 << 2 << "CBR 320 kbps; 48000 Hz; Stereo;";
        QTest::newRow("dual channel") << 7 << 5 << 4 << "CBR  64 kbps; 22050 Hz; Dual Channel;";
        // A channel code outside the known ones drops the channel part entirely, with no
        // placeholder.
        QTest::newRow("unknown channel code") << 11 << 0 << 7 << "CBR 128 kbps; Automatic Frequency;";
    }

    // The fields are set straight in g_Settings without a start, so the summary depends only on
    // these three values.
    void summary()
    {
        QFETCH(int, bits);
        QFETCH(int, freq);
        QFETCH(int, channel);
        QFETCH(QString, text);
        g_Settings.LameBits = static_cast<int16_t>(bits);
        g_Settings.Freq = static_cast<int16_t>(freq);
        g_Settings.LameChannel = static_cast<int16_t>(channel);
        QCOMPARE(OutputSummaryText(), QStringLiteral("  MP3:  ") + text);
    }

    // Keys missing from the file keep their start values; only LameBits changes here.
    void onlyLameBitsInFile()
    {
        // Index 14 of the bit-rate table is 224 kbit/s.
        StartWith("[MP3]\nLameBits=14\n");
        QCOMPARE(OutputSummaryText(),
                 QStringLiteral("  MP3:  CBR 224 kbps; Automatic Frequency; Automatic Channel;"));
        QCOMPARE(g_Settings.Name, QStringLiteral("Untitled"));
    }

    // A save writes seven keys in a fixed order and the load reads them back. The space in the
    // folder and the non-ASCII name survive the trip through UTF-8.
    void saveWritesSevenKeysInOrderAndReadsBack()
    {
        FreshStart();
        StartSettings();
        g_Settings.SameAsSrc = 1;
        g_Settings.DesDir = QStringLiteral("/srv/out put/");
        g_Settings.Name = QStringLiteral("Mix ü");
        g_Settings.LameBits = 16;
        g_Settings.LameChannel = 3;
        g_Settings.Freq = 8;
        // The last folder is passed to SaveSettings as an argument rather than taken from
        // g_Settings.LastDir, and a successful save returns 1.
        QCOMPARE(SaveSettings(QStringLiteral("/home/me/Music")), 1);
        QCOMPARE(ReadAll(Config()), QStringLiteral("[OUTPUT]\nSameAsSrc=1\nDesDir=/srv/out put/\n"
                                                   "LastDir=/home/me/Music\nName=Mix ü\n"
                                                   "\n[MP3]\nLameBits=16\nLameChannel=3\nFreq=8\n"));
        // Reset to constructor values first, so every compared value must come from the file.
        g_Settings = CSettings();
        QCOMPARE(LoadSettings(), 1);
        QCOMPARE(g_Settings.SameAsSrc, 1);
        QCOMPARE(g_Settings.DesDir, QStringLiteral("/srv/out put/"));
        QCOMPARE(g_Settings.LastDir, QStringLiteral("/home/me/Music"));
        QCOMPARE(g_Settings.Name, QStringLiteral("Mix ü"));
        QCOMPARE(g_Settings.LameBits, int16_t(16));
        QCOMPARE(g_Settings.LameChannel, int16_t(3));
        QCOMPARE(g_Settings.Freq, int16_t(8));
        QVERIFY(m_messages.isEmpty());
    }

    // An empty QString is still written as a key with an empty value.
    void noFolderSelectedStoresEmptyLastDir()
    {
        FreshStart();
        StartSettings();
        QCOMPARE(SaveSettings(QString()), 1);
        QVERIFY(ReadAll(Config()).contains(QStringLiteral("\nLastDir=\n")));
    }

    // A folder ending in a blank, or one holding a line break, is not stored. The save still
    // returns 1, LastDir stays empty, and the text after the break never reaches the file.
    void valuesThatWouldNotReadBack()
    {
        FreshStart();
        StartSettings();
        QCOMPARE(SaveSettings(QStringLiteral("/music/trailing ")), 1);
        QCOMPARE(g_Settings.LastDir, QString());
        QCOMPARE(SaveSettings(QStringLiteral("/music/a\nName=evil")), 1);
        QVERIFY(!ReadAll(Config()).contains(QStringLiteral("evil")));
    }

    // Each row is a file and the values expected after the start. Bad or out-of-range numbers fall
    // back to the start values 11, 0, 0 and 0. Section and key names are matched without regard to
    // case and with blanks trimmed. The first of two duplicate keys wins, even across a repeated
    // section.
    void loadedValues_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("freq");
        QTest::addColumn<int>("sameAsSrc");
        QTest::addColumn<QString>("name");
        const QByteArray long1100(1100, 'x');
        QTest::newRow("in range") << QByteArray("[MP3]\nLameBits=0\nLameChannel=4\nFreq=9\n") << 0 << 4 << 9
                                  << 0 << "Untitled";
        QTest::newRow("out of range")
            << QByteArray("[MP3]\nLameBits=17\nLameChannel=-1\nFreq=10\n") << 11 << 0 << 0 << 0 << "Untitled";
        QTest::newRow("not numbers") << QByteArray("[MP3]\nLameBits=abc\nLameChannel=\nFreq=3x\n"
                                                   "[OUTPUT]\nSameAsSrc=yes\n")
                                     << 11 << 0 << 0 << 0 << "Untitled";
        QTest::newRow("case and blanks")
            << QByteArray("[mp3]\n  lamebits = 13 \n[Output]\nsameassrc=1\nNAME= Song \n") << 13 << 0 << 0
            << 1 << "Song";
        QTest::newRow("duplicates first wins")
            << QByteArray("[MP3]\nLameBits=3\nLameBits=4\n[MP3]\nFreq=2\n") << 3 << 0 << 2 << 0 << "Untitled";
        QTest::newRow("lines without equals")
            << QByteArray("junk\n[MP3]\nLameBits\nnoise line\nFreq=5\n") << 11 << 0 << 5 << 0 << "Untitled";
        // The CRLF line ends and a leading UTF-8 byte order mark must not stop the first section
        // from matching.
        QTest::newRow("crlf and bom")
            << QByteArray("\xEF\xBB\xBF[OUTPUT]\r\nName=Crlf\r\n[MP3]\r\nLameBits=12\r\n") << 12 << 0 << 0
            << 0 << "Crlf";
        // Each of / : * ? becomes an underscore, giving a_b_c__.
        QTest::newRow("name sanitized")
            << QByteArray("[OUTPUT]\nName=a/b:c*?\n") << 11 << 0 << 0 << 0 << "a_b_c__";
        QTest::newRow("name empty") << QByteArray("[OUTPUT]\nName=\n") << 11 << 0 << 0 << 0 << "Untitled";
        // An over-long name falls back to Untitled, yet the keys after it are still read, as
        // Freq=4 shows.
        QTest::newRow("name cut") << QByteArray("[OUTPUT]\nName=" + long1100 + "\n[MP3]\nFreq=4\n") << 11 << 0
                                  << 4 << 0 << "Untitled";
        QByteArray garbage;
        // A fixed formula rather than a random source, so the 4096 bytes are the same on every
        // run. The key written after them must still be found.
        for (int i = 0; i < 4096; ++i) {
            garbage.append(static_cast<char>((i * 7919 + 13) & 0xFF));
        }
        QTest::newRow("binary garbage")
            << QByteArray(garbage + "\n[MP3]\nLameBits=2\n") << 2 << 0 << 0 << 0 << "Untitled";
        QByteArray huge = "[MP3]\nLameChannel=2\n";
        // 200000 unknown keys between the two wanted ones check that a key before the bulk and one
        // after it are both found.
        for (int i = 0; i < 200000; ++i) {
            huge += "Key" + QByteArray::number(i) + "=value\n";
        }
        huge += "[OUTPUT]\nName=Huge\n";
        QTest::newRow("huge file") << huge << 11 << 2 << 0 << 0 << "Huge";
    }

    void loadedValues()
    {
        QFETCH(QByteArray, file);
        StartWith(file);
        // None of these files, however broken, may bring up a message.
        QVERIFY(m_messages.isEmpty());
        QTEST(int(g_Settings.LameBits), "bits");
        QTEST(int(g_Settings.LameChannel), "channel");
        QTEST(int(g_Settings.Freq), "freq");
        QTEST(g_Settings.SameAsSrc, "sameAsSrc");
        QTEST(g_Settings.Name, "name");
    }

    void pathsFromOtherSystemsAreNotUsed()
    {
        // A folder with a drive letter and a relative last folder are both rejected. DesDir falls
        // back to the default folder and LastDir to empty.
        StartWith("[OUTPUT]\nDesDir=C:\\Music\\\nLastDir=relative/dir\n");
        QCOMPARE(g_Settings.DesDir, DefaultOutputFolder());
        QCOMPARE(g_Settings.LastDir, QString());

        // Absolute paths are kept; DesDir gains a trailing slash and LastDir is left as written.
        StartWith("[OUTPUT]\nDesDir=/data/out\nLastDir=/data/in\n");
        QCOMPARE(g_Settings.DesDir, QStringLiteral("/data/out/"));
        QCOMPARE(g_Settings.LastDir, QStringLiteral("/data/in"));

        // A 1101-character folder path is rejected like a foreign one.
        StartWith("[OUTPUT]\nDesDir=/" + QByteArray(1100, 'd') + "\n");
        QCOMPARE(g_Settings.DesDir, DefaultOutputFolder());
    }

    void readOnlyFileIsReportedAndKept()
    {
        const QByteArray original = "[MP3]\nLameBits=5\n";
        StartWith(original);
        // With the file read-only, a save must fail with 0, show one Error message and leave the
        // original bytes in place.
        QFile::setPermissions(Config(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QCOMPARE(SaveSettings(QString()), 0);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text, QStringLiteral("An error occurred while saving settings!"));
        QCOMPARE(m_messages[0].icon, MessageIcon::Error);
        QCOMPARE(ReadAll(Config()).toUtf8(), original);
        // Gives the owner write permission again, so the file is writable for whatever runs next.
        QFile::setPermissions(Config(), QFile::ReadOwner | QFile::WriteOwner);
    }

    void appDataFolderThatCannotBeMade()
    {
        FreshStart();
        // A regular file used as XDG_CONFIG_HOME, so a Tarnwick folder cannot be created under it.
        const QString blocker = QDir::homePath() + QStringLiteral("/not-a-folder");
        WriteAll(blocker, "file");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker));
        StartSettings();
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].text, QStringLiteral("Fail to create folder %1/Tarnwick !!").arg(blocker));
        // The folder failure uses icon None, unlike the Error icon of a failed save.
        QCOMPARE(m_messages[0].icon, MessageIcon::None);
        QCOMPARE(g_Settings.Name, QStringLiteral("Untitled"));
        QCOMPARE(OutputSummaryText(),
                 QStringLiteral("  MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;"));
        // Nothing is written later and no further message appears.
        QCOMPARE(SaveSettings(QString()), 0);
        QCOMPARE(m_messages.size(), 1);
        // Points the variable back at the real config home for the tests that follow.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome));
    }

    void existingConfigIsNeverTruncatedAtStart()
    {
        StartWith("[MP3]\nFreq=7\n");
        // A second start with Config.ini already present must neither empty the file nor lose its
        // values.
        StartSettings();
        QCOMPARE(ReadAll(Config()), QStringLiteral("[MP3]\nFreq=7\n"));
        QCOMPARE(int(g_Settings.Freq), 7);
    }

    void defaultOutputFolderFallsBack()
    {
        const QString music = QDir::homePath() + QStringLiteral("/Music");
        // DefaultOutputFolder() tries ~/Music/, then ~/Desktop/, then the home folder, each with a
        // trailing slash. Both folders are removed step by step to reach each case.
        QDir(music).removeRecursively();
        QDir().mkpath(QDir::homePath() + QStringLiteral("/Desktop"));
        QCOMPARE(DefaultOutputFolder(), QDir::homePath() + QStringLiteral("/Desktop/"));
        QDir(QDir::homePath() + QStringLiteral("/Desktop")).removeRecursively();
        QCOMPARE(DefaultOutputFolder(), QDir::homePath() + QStringLiteral("/"));
        // Music is made again because other tests expect the default to be ~/Music/.
        QDir().mkpath(music);
    }

    void startValuesAreTheDefaults()
    {
        // The start values of a run and the reset's defaults are the same
        // numbers, apart from the output folder that the start sets itself.
        const CSettings start;
        const CSettings defaults = DefaultSettings();
        QCOMPARE(start.SameAsSrc, defaults.SameAsSrc);
        QCOMPARE(start.LastDir, defaults.LastDir);
        QCOMPARE(start.Name, defaults.Name);
        QCOMPARE(start.LameBits, defaults.LameBits);
        QCOMPARE(start.LameChannel, defaults.LameChannel);
        QCOMPARE(start.Freq, defaults.Freq);
        // Only the default settings are compared with DefaultOutputFolder(); DesDir of the
        // constructor is not checked.
        QCOMPARE(defaults.DesDir, DefaultOutputFolder());
    }

    // The accepted ranges are LameBits 0 to 16, LameChannel 0 to 4 and Freq 0 to 9. Outside them
    // the values fall back to 11, 0 and 0. SameAsSrc takes any 32-bit int, and 2147483648, one
    // past the largest, gives 0.
    void numberRange_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("bits lowest") << "LameBits" << QByteArray("0") << 0;
        QTest::newRow("bits highest") << "LameBits" << QByteArray("16") << 16;
        QTest::newRow("bits one past") << "LameBits" << QByteArray("17") << 11;
        QTest::newRow("bits negative") << "LameBits" << QByteArray("-1") << 11;
        // Cut to 16 bits this would be 0, a valid index.
        QTest::newRow("bits 65536") << "LameBits" << QByteArray("65536") << 11;
        // Only plain integers are read, so an exponent form such as 1e1 is rejected even though it
        // stands for 10.
        QTest::newRow("bits exponent") << "LameBits" << QByteArray("1e1") << 11;
        QTest::newRow("channel highest") << "LameChannel" << QByteArray("4") << 4;
        QTest::newRow("channel one past") << "LameChannel" << QByteArray("5") << 0;
        QTest::newRow("freq highest") << "Freq" << QByteArray("9") << 9;
        QTest::newRow("freq one past") << "Freq" << QByteArray("10") << 0;
        QTest::newRow("same as source any int") << "SameAsSrc" << QByteArray("-7") << -7;
        QTest::newRow("same as source int max") << "SameAsSrc" << QByteArray("2147483647") << 2147483647;
        QTest::newRow("same as source past int") << "SameAsSrc" << QByteArray("2147483648") << 0;
    }

    void numberRange()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, text);
        // SameAsSrc lives in the OUTPUT section and the other three keys in MP3, so the one-key
        // file names the section its key belongs to.
        const QByteArray section = key == QLatin1String("SameAsSrc") ? "OUTPUT" : "MP3";
        StartWith("[" + section + "]\n" + key.toLatin1() + "=" + text + "\n");
        QVERIFY(m_messages.isEmpty());
        QTEST(NumberNamed(key), "value");
    }

    // DesDir gains one trailing slash and never two. An empty DesDir stays empty, while a relative
    // or missing one becomes the default. Names of 1023 characters are kept and names of 1024 are
    // not, and a name of only blanks becomes Untitled.
    void textValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("value"); // "<default>" for DefaultOutputFolder()
        QTest::newRow("folder gets its slash") << "DesDir" << QByteArray("DesDir=/srv/x") << "/srv/x/";
        QTest::newRow("folder slash not doubled") << "DesDir" << QByteArray("DesDir=/srv/x/") << "/srv/x/";
        QTest::newRow("empty folder stays empty") << "DesDir" << QByteArray("DesDir=") << "";
        QTest::newRow("relative folder") << "DesDir" << QByteArray("DesDir=out") << "<default>";
        QTest::newRow("folder absent") << "DesDir" << QByteArray("Other=1") << "<default>";
        QTest::newRow("last folder as read") << "LastDir" << QByteArray("LastDir=/a b/c") << "/a b/c";
        QTest::newRow("last folder from windows") << "LastDir" << QByteArray("LastDir=D:\\In") << "";
        QTest::newRow("name keeps backslash") << "Name" << QByteArray("Name=a\\b") << "a\\b";
        QTest::newRow("name of 1023 kept") << "Name"
                                           << "Name=" + QByteArray(1023, 'n') << QString(1023, u'n');
        QTest::newRow("name of 1024 cut") << "Name"
                                          << "Name=" + QByteArray(1024, 'n') << "Untitled";
        QTest::newRow("name only blanks") << "Name" << QByteArray("Name=   ") << "Untitled";
    }

    void textValues()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, line);
        QFETCH(QString, value);
        // Every row's line goes into the OUTPUT section, the section of all three text keys.
        StartWith("[OUTPUT]\n" + line + "\n");
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(*TextNamed(key), value == QLatin1String("<default>") ? DefaultOutputFolder() : value);
    }

    // Each row names a member, the value to store and the exact line expected in the saved file.
    // The characters = ; and # inside a value must survive a save and a load.
    void savedValueReadsBack_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("line");
        QTest::newRow("negative flag") << "SameAsSrc" << QVariant(-5) << "SameAsSrc=-5";
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int, so
        // -2147483648 would not be an int expression.
        QTest::newRow("lowest int") << "SameAsSrc" << QVariant(-2147483647 - 1) << "SameAsSrc=-2147483648";
        QTest::newRow("bits 0") << "LameBits" << QVariant(0) << "LameBits=0";
        QTest::newRow("channel 4") << "LameChannel" << QVariant(4) << "LameChannel=4";
        QTest::newRow("freq 9") << "Freq" << QVariant(9) << "Freq=9";
        QTest::newRow("empty folder") << "DesDir" << QVariant(QString()) << "DesDir=";
        QTest::newRow("equals in folder") << "DesDir" << QVariant(QStringLiteral("/a=b/")) << "DesDir=/a=b/";
        QTest::newRow("comment marks in name") << "Name" << QVariant(QStringLiteral("x;y#z")) << "Name=x;y#z";
    }

    void savedValueReadsBack()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, line);
        FreshStart();
        StartSettings();
        SetNamed(key, value);
        QCOMPARE(SaveSettings(QString()), 1);
        // Looks for the exact line among the file's lines and prints the whole file when it is
        // missing.
        QVERIFY2(ReadAll(Config()).split(u'\n').contains(line), qPrintable(ReadAll(Config())));
        g_Settings = CSettings();
        QCOMPARE(LoadSettings(), 1);
        // String values are compared as QString variants and numbers as they were given, matching
        // what ValueNamed returns.
        QCOMPARE(ValueNamed(key), value.typeId() == QMetaType::QString ? QVariant(value.toString()) : value);
        QVERIFY(m_messages.isEmpty());
    }

    // A null QByteArray stands for "no Config.ini". QByteArray("") is empty but not null, so
    // isNull tells the "empty file" and "file already gone" rows apart.
    void reset_data()
    {
        QTest::addColumn<QByteArray>("file"); // null: no Config.ini when the reset comes
        QTest::newRow("edited file") << QByteArray("[OUTPUT]\nSameAsSrc=1\nDesDir=/old/\nLastDir=/old\n"
                                                   "Name=Old\n[MP3]\nLameBits=3\nLameChannel=2\nFreq=5\n"
                                                   "[Other]\nKeep=1\n");
        QTest::newRow("empty file") << QByteArray("");
        QTest::newRow("file already gone") << QByteArray();
    }

    void reset()
    {
        QFETCH(QByteArray, file);
        // A null row still needs a start, so it starts with an empty file and then deletes it
        // before the reset.
        StartWith(file.isNull() ? QByteArray("") : file);
        if (file.isNull()) {
            QFile::remove(Config());
        }
        // Edits in memory since the start are dropped too.
        g_Settings.SameAsSrc = 1;
        g_Settings.DesDir = QStringLiteral("/edited/");
        g_Settings.LastDir = QStringLiteral("/edited");
        g_Settings.Name = QStringLiteral("Edited");
        g_Settings.LameBits = 16;
        g_Settings.LameChannel = 4;
        g_Settings.Freq = 9;

        // ResetSettings returns true whether the file was edited, empty or already missing, and in
        // each case the file is gone afterwards.
        QVERIFY(ResetSettings());
        QVERIFY(!QFileInfo::exists(Config()));
        QCOMPARE(g_Settings.SameAsSrc, 0);
        QCOMPARE(g_Settings.DesDir, DefaultOutputFolder());
        QCOMPARE(g_Settings.LastDir, QString());
        QCOMPARE(g_Settings.Name, QStringLiteral("Untitled"));
        QCOMPARE(OutputSummaryText(),
                 QStringLiteral("  MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;"));
        // The file comes back with the close's save, holding only the defaults.
        QCOMPARE(SaveSettings(QString()), 1);
        QCOMPARE(ReadAll(Config()), QLatin1String(kDefaultFile).arg(DefaultOutputFolder()));
        QVERIFY(m_messages.isEmpty());
    }

    void resetThatCannotDeleteStillGivesDefaults()
    {
        FreshStart();
        // A folder sits where Config.ini belongs, so deleting the file fails.
        QDir().mkpath(Config()); // a folder where Config.ini belongs cannot be unlinked
        // Set by hand because no start runs in this test to fill it.
        g_strAppDataFolder = m_configHome + QStringLiteral("/Tarnwick");
        g_Settings.LameBits = 3;
        // The reset reports the failed delete with false but still puts LameBits back to 11.
        QVERIFY(!ResetSettings());
        QCOMPARE(g_Settings.LameBits, int16_t(11));
        QVERIFY(QFileInfo(Config()).isDir());
        QDir(Config()).removeRecursively();
    }

    void sanitizeFileName()
    {
        // Each of / " < > | * ? : becomes an underscore, which gives eight underscores after "a",
        // while the backslash is kept.
        QCOMPARE(SanitizeFileName(QStringLiteral("a/\"<>|*?:b\\c")), QStringLiteral("a________b\\c"));
    }

    // A typed or pasted name becomes one Config.ini can hold and read back.
    void cleanFileName_data()
    {
        // Control characters such as CR, LF, NUL, tab, DEL, 0x01 and 0x1b are removed rather than
        // replaced. Blanks are trimmed after that removal, forbidden characters become underscores
        // and non-ASCII text is kept.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "Mix 2024"
                               << "Mix 2024";
        QTest::newRow("forbidden characters") << "a:b*c?.mp3"
                                              << "a_b_c_.mp3";
        QTest::newRow("line breaks and NUL")
            << QStringLiteral("one\r\ntwo") + QChar(0) + QStringLiteral("three") << "onetwothree";
        QTest::newRow("tab and DEL inside")
            << QStringLiteral("a\tb") + QChar(0x7f) + QStringLiteral("c") << "abc";
        QTest::newRow("outer blanks") << "  name  "
                                      << "name";
        // Blanks behind a control character are outer blanks once it is gone.
        QTest::newRow("blanks behind a control character")
            << QChar(1) + QStringLiteral("  name ") + QChar(0x1b) << "name";
        // A name of only blanks and breaks becomes an empty string here, not Untitled.
        QTest::newRow("only blanks and breaks") << QStringLiteral(" \r\n ") << "";
        QTest::newRow("non-ASCII kept") << QStringLiteral("Café – Nüsse") << QStringLiteral("Café – Nüsse");
    }

    void cleanFileName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(CleanFileName(typed), stored);
    }
};

TARNWICK_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
