// The information and tag readers: a file on disk read into a list row.
#include "CodePage.h"
#include "FileTypes.h"
#include "Fixtures.h"
#include "Id3v2Guard.h"
#include "InformationReader.h"
#include "StreamReader.h"
#include "TagText.h"
#include "TestMain.h"

#include <QTemporaryDir>

#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Tags written by hand, so each frame's encoding and each tag's presence is
// exactly what a case needs.
struct HandTags
{
    // Each entry is a frame id, its text and the encoding the frame itself stores, so a case can
    // force Latin-1 or UTF-8 bytes on disk.
    QList<std::tuple<const char*, QString, TagLib::String::Type>> id3v2Frames;
    QList<std::pair<const char*, QString>> apeItems;
    // Asks for an APE tag even when apeItems is empty.
    bool ape = false;
    QString v1Artist, v1Album, v1Title;
    // A zero track or year counts as unset, like an empty string, when WriteTags decides whether
    // to write an ID3v1 tag.
    unsigned v1Track = 0, v1Year = 0;
};

// Passes text to the tag library as UTF-8, so characters beyond Latin-1 reach each frame intact
// whatever encoding that frame later stores.
TagLib::String ToTagLib(const QString& text)
{
    return TagLib::String(text.toStdString(), TagLib::String::UTF8);
}

// Opens the file without reading audio properties and builds each requested tag kind. It then
// saves only those kinds, and StripOthers removes every other kind, so the file ends up with
// exactly the tags the case asked for.
void WriteTags(const QString& path, const HandTags& tags)
{
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    int kinds = 0;
    if (!tags.id3v2Frames.isEmpty()) {
        kinds |= TagLib::MPEG::File::ID3v2;
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
        for (const auto& [id, text, encoding] : tags.id3v2Frames) {
            auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, encoding);
            frame->setText(ToTagLib(text));
            tag->addFrame(frame);
        }
    }
    if (tags.ape || !tags.apeItems.isEmpty()) {
        kinds |= TagLib::MPEG::File::APE;
        TagLib::APE::Tag* tag = file.APETag(true);
        for (const auto& [key, value] : tags.apeItems) {
            tag->addValue(key, ToTagLib(value));
        }
    }
    // The album alone does not cause an ID3v1 tag; a case that sets only v1Album gets none.
    if (!tags.v1Artist.isEmpty() || !tags.v1Title.isEmpty() || tags.v1Track || tags.v1Year) {
        kinds |= TagLib::MPEG::File::ID3v1;
        TagLib::ID3v1::Tag* tag = file.ID3v1Tag(true);
        tag->setArtist(ToTagLib(tags.v1Artist));
        tag->setAlbum(ToTagLib(tags.v1Album));
        tag->setTitle(ToTagLib(tags.v1Title));
        tag->setTrack(tags.v1Track);
        tag->setYear(tags.v1Year);
    }
    // Saves ID3v2 as version 2.4, which the tag cell names "ID3v2.4". A failed save marks the
    // running test failed.
    QVERIFY(file.save(kinds, TagLib::File::StripOthers, TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate));
}

// Stores value as four big-endian bytes of seven bits each, with the top bit of every byte clear,
// as ID3v2 sizes are stored. For example, 200 = 1×128 + 72 gives 00 00 01 48. Bits above the 28th
// are dropped.
QByteArray SyncSafe(uint32_t value)
{
    QByteArray bytes(4, 0);
    for (int i = 3; i >= 0; --i) {
        bytes[i] = char(value & 0x7F);
        value >>= 7;
    }
    return bytes;
}

// An ID3v2.4 tag with one compressed TIT2 frame that inflates to inflated bytes.
QByteArray CompressedFrameTag(uint32_t inflated)
{
    // Deflates a text of inflated bytes, a leading 3 followed by zeros, in chunks of at most 1
    // MiB, so a 200 MiB text never has to sit in memory.
    z_stream z = {};
    deflateInit(&z, 9);
    QByteArray out;
    std::vector<unsigned char> zeros(1 << 20, 0);
    zeros[0] = 3; // UTF-8 text encoding byte
    std::vector<unsigned char> buffer(1 << 16);
    uint32_t left = inflated;
    while (true) {
        const uint32_t n = std::min<uint32_t>(left, uint32_t(zeros.size()));
        z.next_in = zeros.data();
        z.avail_in = n;
        left -= n;
        // Only the last chunk finishes the stream; earlier chunks may leave output buffered inside
        // zlib.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // Keeps draining while deflate fills the whole 64 KiB buffer, since a full buffer means
        // more output may be pending.
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()), qsizetype(buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
        // After the first chunk every input byte is zero, so the encoding byte appears once, at
        // the very start of the inflated text.
        zeros[0] = 0;
        if (flush == Z_FINISH) {
            break;
        }
    }
    deflateEnd(&z);
    // The frame body starts with the inflated length as a syncsafe size, followed by the
    // compressed bytes.
    const QByteArray frameBody = SyncSafe(inflated) + out;
    const QByteArray frame =
        QByteArray("TIT2") + SyncSafe(uint32_t(frameBody.size())) + QByteArray("\x00\x09", 2) + frameBody;
    // The header is "ID3", version 4.0 and no flags, then the size of everything after the 10-byte
    // header, so the whole tag is frame.size() + 10 bytes.
    return QByteArray("ID3\x04\x00\x00", 6) + SyncSafe(uint32_t(frame.size())) + frame;
}

// The tag library does not save an empty APE tag: put a bare APEv2 footer
// (no items) in front of the file's ID3v1 tag.
void InsertEmptyApeTagBeforeId3v1(const QString& path)
{
    // Precondition: the file ends with a 128-byte ID3v1 tag, because the footer is inserted right
    // before the last 128 bytes, so the APE tag ends where the ID3v1 tag begins.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    QByteArray footer("APETAGEX", 8);
    // Appends v as four little-endian bytes, the byte order of APE fields.
    const auto le32 = [&footer](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            footer.append(char((v >> (8 * i)) & 0xFF));
        }
    };
    le32(2000); // version
    le32(32);   // tag size without header: the footer alone
    le32(0);    // items
    le32(0);    // flags: footer, no header
    // Eight reserved zero bytes bring the footer to 32 bytes, matching the size written above.
    footer.append(QByteArray(8, 0));
    bytes.insert(bytes.size() - 128, footer);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// Every slot writes its own fixtures into m_dir, which lives as long as the test object.
// initTestCase must have set up g_hInfoDecoder before any slot reads.
class TestInformationReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Removes any earlier file of that name first, so a reused name always starts from a fresh
    // fixture with no tags. If the fixture cannot be made, it only warns and still returns the
    // path, and the later checks fail.
    QString MakeFile(const QString& name, double seconds = 1.0, int rate = 44100, int channels = 2)
    {
        const FixtureSpec recipe{.rate = rate, .channels = channels, .seconds = seconds};
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        if (!MakeMp3(path, recipe)) {
            qWarning("fixture %s not made", qPrintable(path));
        }
        return path;
    }

    // Reads a path the way a folder listing would: FoundFileOf builds the entry, then the shared
    // decoder handle reads it.
    FileRowData Read(const QString& path) { return ReadFoundFile(g_hInfoDecoder, FoundFileOf(path)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(InitInfoDecoder());
    }

    // Releases the decoder that initTestCase set up, after the last slot.
    void cleanupTestCase() { ExitInfoDecoder(); }

    void streamCells()
    {
        const QString path = MakeFile(QStringLiteral("Stereo Song.mp3"), 3.5);
        const FileRowData row = Read(path);
        QCOMPARE(row.info.m_bUnusable, 0);
        QVERIFY(row.strTrouble.isEmpty());
        QVERIFY(row.bDurationKnown);
        QCOMPARE(row.cells[COL_NAME], QStringLiteral("Stereo Song.mp3"));
        QCOMPARE(row.cells[COL_PATH], m_dir.path() + QLatin1Char('/'));
        QCOMPARE(row.cells[COL_TYPE], QStringLiteral("MP3"));
        QCOMPARE(row.cells[COL_TAG], QString());
        // 3.5 s shows as 00:00:03, because the part below a whole second is dropped.
        QCOMPARE(row.cells[COL_DURATION], QStringLiteral("00:00:03"));
        QCOMPARE(row.cells[COL_FREQUENCY], QStringLiteral("44100 Hz"));
        QCOMPARE(row.cells[COL_CHANNEL], QStringLiteral("2 (Stereo)"));
        QCOMPARE(row.cells[COL_BITRATE], QStringLiteral("%1 kbps").arg(row.info.m_nBitrate));
        // The bitrate is measured, so 128 ± 1 is allowed, and the cell above is checked against
        // whatever value was measured.
        QVERIFY(qAbs(row.info.m_nBitrate - 128) <= 1);
        const qint64 bytes = QFileInfo(path).size();
        // The size is bytes divided by 1048576, shown with two decimals in the cell.
        QCOMPARE(row.info.m_dSizeMB, double(bytes) / 1048576.0);
        QCOMPARE(row.cells[COL_SIZE], QString::asprintf("%.2f", double(bytes) / 1048576.0));
        QCOMPARE(row.cells[COL_MODIFIED],
                 QFileInfo(path).lastModified().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
        // The sample count covers all channels: 3.5 × 44100 = 154350 frames, times 2 channels
        // gives 308700.
        QCOMPARE(row.info.m_nSamples, int64_t(3.5 * 44100) * 2);
    }

    void shortMonoFileAndOddNames()
    {
        FileRowData row = Read(MakeFile(QStringLiteral("noextension"), 0.5, 22050, 1));
        // With no dot, the whole name upper-cased becomes the type.
        QCOMPARE(row.cells[COL_TYPE], QStringLiteral("NOEXTENSION"));
        QCOMPARE(row.info.m_bUnusable, 0);
        QCOMPARE(row.cells[COL_DURATION], QString()); // shorter than a second
        QCOMPARE(row.cells[COL_CHANNEL], QStringLiteral("1 (Mono)"));
        // A mixed-case extension still gives "MP3".
        row = Read(MakeFile(QStringLiteral("upper.Mp3")));
        QCOMPARE(row.cells[COL_TYPE], QStringLiteral("MP3"));
    }

    void tagPrecedence()
    {
        const QString path = MakeFile(QStringLiteral("tags.mp3"));
        HandTags tags;
        tags.id3v2Frames = {{"TPE1", QStringLiteral("V2 Artist"), TagLib::String::UTF8},
                            {"TIT2", QString(), TagLib::String::UTF8},
                            {"TRCK", QStringLiteral("3/12"), TagLib::String::Latin1}};
        tags.apeItems = {{"ARTIST", QStringLiteral("APE Artist")},
                         {"ALBUMARTIST", QStringLiteral("Second key")},
                         {"TITLE", QStringLiteral("APE Title")},
                         {"YEAR", QStringLiteral("1999")}};
        tags.v1Artist = QStringLiteral("V1 Artist");
        tags.v1Album = QStringLiteral("V1 Album");
        tags.v1Title = QStringLiteral("V1 Title");
        tags.v1Track = 9;
        tags.v1Year = 2001;
        WriteTags(path, tags);
        // Each cell comes from the first tag that has a value for it, in the order ID3v2, APE,
        // ID3v1. Artist comes from ID3v2, album only from ID3v1, and the date is APE's 1999 ahead
        // of ID3v1's 2001.
        const FileRowData row = Read(path);
        // Present tag kinds are listed in that order, separated by two spaces.
        QCOMPARE(row.cells[COL_TAG], QStringLiteral("ID3v2.4  APEv2  ID3v1"));
        QCOMPARE(row.cells[COL_ARTIST], QStringLiteral("V2 Artist"));
        // Only APE has an album artist here, under its ALBUMARTIST key.
        QCOMPARE(row.cells[COL_ALBUM_ARTIST], QStringLiteral("Second key"));
        QCOMPARE(row.cells[COL_ALBUM], QStringLiteral("V1 Album"));
        // An empty ID3v2 title leaves the cell to the next tag.
        QCOMPARE(row.cells[COL_TITLE], QStringLiteral("APE Title"));
        QCOMPARE(row.cells[COL_TRACK], QStringLiteral("3/12"));
        // The ID3v2 track text 3/12 is split into the number 3 and the total 12.
        QCOMPARE(row.info.m_nTrack, uint8_t(3));
        QCOMPARE(row.info.m_nTrackTotal, uint8_t(12));
        QCOMPARE(row.cells[COL_DATE], QStringLiteral("1999"));
    }

    void apeKeysAndEmptyApeTag()
    {
        const QString path = MakeFile(QStringLiteral("ape.mp3"));
        HandTags tags;
        tags.apeItems = {{"ALBUM ARTIST", QStringLiteral("First key")},
                         {"ALBUMARTIST", QStringLiteral("Second")}};
        WriteTags(path, tags);
        // When both keys are present, the value under "ALBUM ARTIST" is the one shown.
        QCOMPARE(Read(path).cells[COL_ALBUM_ARTIST], QStringLiteral("First key"));

        const QString empty = MakeFile(QStringLiteral("empty-ape.mp3"));
        HandTags none;
        none.v1Title = QStringLiteral("Only v1");
        none.v1Track = 4;
        WriteTags(empty, none);
        // WriteTags cannot leave an empty APE tag, so the bare footer is spliced in by hand ahead
        // of the ID3v1 tag just written.
        InsertEmptyApeTagBeforeId3v1(empty);
        const FileRowData row = Read(empty);
        // An empty APE tag is still named; its missing track sets the number to 0
        // before the ID3v1 reader finds the cell empty.
        QCOMPARE(row.cells[COL_TAG], QStringLiteral("APEv2  ID3v1"));
        QCOMPARE(row.cells[COL_TRACK], QStringLiteral("4"));
        QCOMPARE(row.info.m_nTrack, uint8_t(4));
        QCOMPARE(row.cells[COL_ALBUM_ARTIST], QString());
    }

    void id3v1ZeroYearAndTrack()
    {
        const QString path = MakeFile(QStringLiteral("v1.mp3"));
        HandTags tags;
        tags.v1Artist = QStringLiteral("Artist");
        WriteTags(path, tags);
        const FileRowData row = Read(path);
        // Only the artist was set, so only an ID3v1 tag is written.
        QCOMPARE(row.cells[COL_TAG], QStringLiteral("ID3v1"));
        // ID3v1 stores the unset track and year as zero, and these come out as empty cells, not
        // "0".
        QCOMPARE(row.cells[COL_TRACK], QString());
        QCOMPARE(row.cells[COL_DATE], QString());
        QCOMPARE(row.cells[COL_ALBUM_ARTIST], QString());
    }

    void acceptedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("skipped");
        QTest::newRow("lower") << "x.mp3" << true << false;
        QTest::newRow("upper") << "Y.MP3" << true << false;
        QTest::newRow("mixed") << "z.Mp3" << true << false;
        // Names starting with "._" are accepted as MP3 but left out of folder scans.
        QTest::newRow("companion file") << "._x.mp3" << true << true;
        QTest::newRow("other extension") << "x.mp3.txt" << false << false;
        QTest::newRow("no dot") << "mp3" << false << false;
        // The extension must end the name, so "a.mp3x" is refused.
        QTest::newRow("extension only in the middle") << "a.mp3x" << false << false;
    }

    void acceptedNames()
    {
        QFETCH(QString, name);
        QTEST(HasAcceptedExtension(name), "accepted");
        QTEST(IsSkippedByFolderScans(name), "skipped");
    }

    void splitTrackText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("track");
        QTest::addColumn<int>("total");
        // Each row starts from track 1 and total 99, so a total of 99 means the text left the
        // total alone.
        QTest::newRow("with total") << "3/12" << 3 << 12;
        QTest::newRow("no total keeps it") << "7" << 7 << 99;
        // Only the low 8 bits are kept: 300 − 256 = 44.
        QTest::newRow("low 8 bits") << "300" << 44 << 99;
        QTest::newRow("blanks and sign") << "  +5/ 6" << 5 << 6;
        // −1 kept in 8 bits becomes 255.
        QTest::newRow("negative") << "-1" << 255 << 99;
        // A slash with no number on either side zeros both the track and the total.
        QTest::newRow("no number") << "abc/x" << 0 << 0;
        // Empty text zeros the track but leaves the total untouched.
        QTest::newRow("empty") << "" << 0 << 99;
        // The expected track applies the same low-byte mask, so the row follows the rule rather
        // than a number worked out by hand.
        QTest::newRow("too long for an integer") << "99999999999/3" << int(99999999999LL & 0xFF) << 3;
        QTest::newRow("far too long") << "99999999999999999999999" << 255 << 99;
    }

    void splitTrackText()
    {
        QFETCH(QString, text);
        // Starts from non-zero values so a row can tell a zeroed value from an untouched one.
        uint8_t track = 1;
        uint8_t total = 99;
        SplitTrackText(text, track, total);
        QTEST(int(track), "track");
        QTEST(int(total), "total");
    }

    void codePageRule()
    {
        const QString path = MakeFile(QStringLiteral("latin1.mp3"));
        HandTags tags;
        // The same é is stored once as Latin-1 and once as UTF-8. The title adds a character
        // outside the Basic Multilingual Plane to check that UTF-8 frames keep it.
        tags.id3v2Frames = {{"TPE1", QStringLiteral("\u00e9"), TagLib::String::Latin1},
                            {"TALB", QStringLiteral("\u00e9"), TagLib::String::UTF8},
                            {"TIT2", QStringLiteral("\U0001F600 x"), TagLib::String::UTF8}};
        tags.apeItems = {{"GENRE", QStringLiteral("\u00e9")}};
        WriteTags(path, tags);

        FileRowData row = Read(path);
        QCOMPARE(row.cells[COL_ARTIST], QStringLiteral("\u00e9"));
        QCOMPARE(row.cells[COL_TITLE], QStringLiteral("\U0001F600 x"));

        // Only the Latin-1 frame is read in the code page.
        qputenv("TARNWICK_CODEPAGE", "CP1251");
        // Reset makes CodePage read the variable again. It is called after setting and again after
        // unsetting, both before the comparisons, so a failed comparison cannot leave the code
        // page set for later slots.
        CodePage::Reset();
        row = Read(path);
        qunsetenv("TARNWICK_CODEPAGE");
        CodePage::Reset();
        // The Latin-1 byte of é, read in CP1251, is й.
        QCOMPARE(row.cells[COL_ARTIST], QStringLiteral("\u0439"));
        QCOMPARE(row.cells[COL_ALBUM], QStringLiteral("\u00e9"));
        // The UTF-8 frame and the APE value keep é under the code page.
        QCOMPARE(row.cells[COL_GENRE], QStringLiteral("\u00e9"));
    }

    void largeFields()
    {
        const QString path = MakeFile(QStringLiteral("large.mp3"));
        // A 64 KiB title must come back whole and leave the file usable.
        const QString big(64 * 1024, QLatin1Char('x'));
        HandTags tags;
        tags.id3v2Frames = {{"TIT2", big, TagLib::String::UTF8}};
        WriteTags(path, tags);
        const FileRowData row = Read(path);
        QCOMPARE(row.cells[COL_TITLE], big);
        QCOMPARE(row.info.m_bUnusable, 0);
    }

    void unusableFiles_data()
    {
        QTest::addColumn<QString>("name");
        // Whether a trouble message is expected; only the empty file and the oversized tag produce
        // one.
        QTest::addColumn<bool>("trouble");
        QTest::newRow("empty file") << "empty.mp3" << true;
        QTest::newRow("directory") << "folder.mp3" << false;
        QTest::newRow("deleted after listing") << "gone.mp3" << false;
        QTest::newRow("tag beyond the file") << "longtag.mp3" << true;
        QTest::newRow("undecodable name") << "undecodable.mp3" << false;
    }

    void unusableFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, trouble);
        const QString path = m_dir.filePath(name);
        FoundFile found;
        // Each row builds its FoundFile in its own way: a folder named like an MP3, a file listed
        // and then deleted, an empty file, a bare ID3v2 header that claims far more bytes than
        // exist, or a flagged name.
        if (name == QLatin1String("folder.mp3")) {
            QDir().mkpath(path);
            found = FoundFileOf(path);
        } else if (name == QLatin1String("gone.mp3")) {
            MakeFile(name);
            found = FoundFileOf(path);
            QFile::remove(path);
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (name == QLatin1String("longtag.mp3")) {
                // The header claims 200000000 tag bytes, but only 500 follow.
                f.write(QByteArray("ID3\x04\x00\x00", 6) + SyncSafe(200000000) + QByteArray(500, 'x'));
            }
            f.close();
            found = FoundFileOf(path);
            if (name == QLatin1String("undecodable.mp3")) {
                found.bUndecodableName = true;
                // A real MP3 is then written under the flagged name, so only the flag makes this
                // row unusable.
                MakeFile(name);
            }
        }
        const FileRowData row = ReadFoundFile(g_hInfoDecoder, found);
        QCOMPARE(row.info.m_bUnusable, 1);
        // Every unusable row shows the type "Unknown" in red with empty stream cells, while the
        // name cell is still filled.
        QVERIFY(row.bTypeInRed);
        QCOMPARE(row.cells[COL_TYPE], QStringLiteral("Unknown"));
        QCOMPARE(row.cells[COL_DURATION], QString());
        QCOMPARE(row.cells[COL_FREQUENCY], QString());
        QCOMPARE(row.cells[COL_CHANNEL], QString());
        QCOMPARE(!row.strTrouble.isEmpty(), trouble);
        QCOMPARE(row.cells[COL_NAME], name);
        // Only a bad name keeps commands off the file on disk; a file that is
        // merely not audio can still be opened, renamed or deleted.
        const bool badName = name == QLatin1String("undecodable.mp3");
        QCOMPARE(row.info.m_bUndecodableName, badName);
        QCOMPARE(row.info.MayTouchOnDisk(), !badName);
    }

    void compressedFrameBombIsNotInflated()
    {
        const QString path = MakeFile(QStringLiteral("bomb.mp3"));
        HandTags tags;
        tags.v1Title = QStringLiteral("Safe title");
        WriteTags(path, tags);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray audio = f.readAll();
        f.close();
        // A 200 MiB inflated frame goes in front of the audio, so the file starts with the tag.
        const QByteArray tag = CompressedFrameTag(200u * 1024 * 1024);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(tag + audio);
        f.close();

        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        // Probes the raw descriptor: the tag must be seen as present and unsafe, and nTagBytes
        // must be the whole tag, including its 10-byte header.
        const Id3v2Probe probe = ProbeId3v2(fd);
        ::close(fd);
        QVERIFY(probe.bPresent);
        QVERIFY(probe.bUnsafe);
        QCOMPARE(probe.nTagBytes, long(tag.size()));

        const FileRowData row = Read(path);
        // The unsafe tag is still named, but the title comes from the ID3v1 tag.
        QCOMPARE(row.cells[COL_TAG], QStringLiteral("ID3v2.4  ID3v1"));
        QCOMPARE(row.cells[COL_TITLE], QStringLiteral("Safe title"));
        QCOMPARE(row.info.m_bUnusable, 0);

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // In a child with little memory to spare the read must still succeed.
        const pid_t child = ::fork();
        // The child caps its address space at its current size plus 96 MiB, well below the 200 MiB
        // the frame would inflate to. It exits 0 only if the read still gives the ID3v1 title, and
        // 3 otherwise.
        if (child == 0) {
            long pages = 0;
            QFile statm(QStringLiteral("/proc/self/statm"));
            if (statm.open(QIODevice::ReadOnly)) {
                // The first field of /proc/self/statm is the total program size in pages. If the
                // file cannot be read, pages stays 0 and the cap is only 96 MiB.
                pages = statm.readAll().split(' ').value(0).toLong();
            }
            const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + 96u * 1024 * 1024;
            const rlimit rl = {limit, limit};
            ::setrlimit(RLIMIT_AS, &rl);
            const FileRowData childRow = Read(path);
            ::_exit(childRow.cells[COL_TITLE] == QLatin1String("Safe title") ? 0 : 3);
        }
        int status = 0;
        // A child killed by a failed allocation, or one that exits with 3, fails the check below.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "reading the file ran out of memory");
#endif
    }

    // A compressed frame whose stated size runs a few bytes past the end of
    // its tag: the guard measures the bytes that are there (a bomb is still
    // found) and reads nothing beyond the tag.
    void compressedFramePastTagEnd_data()
    {
        QTest::addColumn<QByteArray>("tag");
        // Whether ProbeId3v2 must flag the tag as unsafe.
        QTest::addColumn<bool>("unsafe");
        // Found by fuzzing: a TIT2 frame of 18 bytes in an 18-byte tag.
        QTest::newRow("short frame") << QByteArray("ID3\x04\x00\x00\x00\x00\x00\x12TIT2\x00\x00\x00\x12TIT2"
                                                   "\x00\x00\x00\x1c\x00\x02\x01\xff\x00\xfe\x1c\x00\x02\x01"
                                                   "\xff\x00\xfeH\x00i\x00",
                                                   43)
                                     << false;
        QByteArray bomb = CompressedFrameTag(200u * 1024 * 1024);
        // cut is the tag size with the last 6 compressed bytes dropped: the total length minus the
        // 10-byte header minus 6.
        const uint32_t cut = uint32_t(bomb.size() - 10 - 6);
        // The header's size field is rewritten and the tag truncated to match, so the frame's own
        // size still runs 6 bytes past the end of the tag.
        bomb.replace(6, 4, SyncSafe(cut));
        QTest::newRow("bomb cut short") << bomb.left(int(10 + cut)) << true;
    }

    void compressedFramePastTagEnd()
    {
        QFETCH(QByteArray, tag);
        QFETCH(bool, unsafe);
        // MakeFile only supplies a fresh path; the file is then truncated to hold the tag alone,
        // with no audio after it.
        const QString path = MakeFile(QStringLiteral("past-end.mp3"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(tag);
        f.close();

        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        const Id3v2Probe probe = ProbeId3v2(fd);
        ::close(fd);
        QVERIFY(probe.bPresent);
        QCOMPARE(probe.bUnsafe, unsafe);
        // The tag is still named even though nothing after it decodes, and the expected text keeps
        // two spaces after the name.
        QCOMPARE(Read(path).cells[COL_TAG], QStringLiteral("ID3v2.4  "));
    }
};

TARNWICK_TEST_MAIN(TestInformationReader)
#include "tst_informationreader.moc"
