// The information reader: size, dates, stream figures, tags and bit rate of
// one found file, read into a row that is not yet in the list.
#include "InformationReader.h"

#include "FileDescriptor.h"
#include "Id3v2Guard.h"
#include "StreamReader.h"
#include "TagReader.h"
#include "TagStream.h"
#include "TextFormat.h"

#include <QFile>
#include <QFileInfo>

#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

namespace {

// Multiplying by this exact binary fraction turns a byte count into the Size cell's megabytes; for
// example, 1,572,864 bytes gives 1.5, which is shown as "1.50".
constexpr double kBytesToMB = 9.5367431640625e-07; // 1 / 1,048,576

// Tag kinds, tag cells and bit rate from one read-only open of the file. A
// leading ID3v2 tag whose frames would inflate beyond reason is hidden from
// the tag library; its kind is still named, its fields are not read.
void ReadTagsAndBitrate(int fd, const QString& path, FileRowData& row)
{
    // The probe reads the same descriptor with pread before the tag library sees it, so a tag is
    // judged before any of its frames are parsed.
    const Id3v2Probe probe = ProbeId3v2(fd);
    // This is zero unless the probe found a tag and also found a frame over the inflation limit;
    // then it is the tag's whole length, for example 10 + 4,086 = 4,096 bytes when there is no
    // footer.
    const long hidden = probe.bPresent && probe.bUnsafe ? probe.nTagBytes : 0;
    TagStream stream(fd, hidden, QFile::encodeName(path));
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true,
                            TagLib::AudioProperties::Fast);
    if (!file.isValid()) {
        // A file the tag library rejects still gets its Tag cell when a tag was hidden, for
        // example "ID3v2.3  ", so the user sees that a tag was there.
        if (hidden) {
            row.cells[COL_TAG] = FormatText("ID3v2.%d  ", probe.nMajorVersion);
        }
        return;
    }
    // The hidden tag's major version is passed so that its kind can still be named; 0 is passed
    // when nothing was hidden.
    row.cells[COL_TAG] = MakeTagKindsText(file, hidden ? probe.nMajorVersion : 0);
    // Passing false only looks up a tag and never creates one; an empty ID3v2 or ID3v1 tag leaves
    // its cells as ReadAudioInfo cleared them.
    if (const TagLib::ID3v2::Tag* id3v2 = file.ID3v2Tag(false); id3v2 && !id3v2->isEmpty()) {
        ReadId3v2Fields(*id3v2, row);
    }
    if (const TagLib::APE::Tag* ape = file.APETag(false)) {
        ReadApeFields(*ape, row);
    }
    if (const TagLib::ID3v1::Tag* id3v1 = file.ID3v1Tag(false); id3v1 && !id3v1->isEmpty()) {
        ReadId3v1Fields(*id3v1, row);
    }
    // A bit rate of 0 leaves the bit-rate cell empty and m_nBitrate untouched.
    if (const TagLib::AudioProperties* properties = file.audioProperties();
        properties && properties->bitrate() != 0) {
        row.info.m_nBitrate = properties->bitrate();
        row.cells[COL_BITRATE] = FormatText("%d kbps", row.info.m_nBitrate);
    }
}

} // namespace

QString DurationText(double seconds)
{
    const long long secs = static_cast<long long>(seconds);
    // The fraction is cut off, so anything under one second gives an empty cell; for example,
    // 3725.9 seconds gives "01:02:05".
    if (secs == 0) {
        return QString();
    }
    return FormatText("%02lld:%02lld:%02lld", secs / 3600, (secs % 3600) / 60, secs % 60);
}

QString ChannelText(uint32_t channels)
{
    if (channels == 1) {
        return QStringLiteral("1 (Mono)");
    }
    if (channels == 2) {
        return QStringLiteral("2 (Stereo)");
    }
    // Other counts are shown as bare numbers, for example "6".
    return FormatText("%u", channels);
}

QString LastModifiedText(const QDateTime& time)
{
    if (!time.isValid()) {
        return QString();
    }
    return time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

FoundFile FoundFileOf(const QString& path)
{
    const QFileInfo info(path);
    FoundFile file;
    file.strName = info.fileName();
    file.strPath = info.absoluteFilePath();
    file.nLength = info.size();
    file.lastWrite = info.lastModified();
    return file;
}

void ReadAudioInfo(mpg123_handle_struct* handle, const QString& path, FileRowData& row)
{
    // Every cell from the tag cell through the comment cell is cleared first, so any cell this
    // read does not fill stays empty.
    for (int column = COL_TAG; column <= COL_COMMENT; ++column) {
        row.cells[column].clear();
    }
    // A row already marked unusable, such as one with an undecodable name, is never opened; the
    // default descriptor is not open and takes the unusable branch.
    const FileDescriptor fd = row.info.m_bUnusable ? FileDescriptor() : OpenRegularFile(path);
    if (!fd.IsOpen()) {
        row.info.m_bUnusable = 1;
    } else {
        // Tags are still read after stream trouble; an Ok result can also have set m_bUnusable
        // inside ReadStreamFiguresFromFd.
        if (ReadStreamFiguresFromFd(handle, fd.Get(), row.info, &row.strTrouble, &row.bDurationKnown) ==
            StreamOpenResult::Trouble) {
            row.info.m_bUnusable = 1;
        }
        ReadTagsAndBitrate(fd.Get(), path, row);
    }
    // The duration, channel and frequency cells are filled only for usable rows; unusable rows get
    // a red "Unknown" type instead.
    if (!row.info.m_bUnusable) {
        row.cells[COL_DURATION] = DurationText(row.info.m_dDuration);
        row.cells[COL_CHANNEL] = ChannelText(row.info.m_nChannels);
        row.cells[COL_FREQUENCY] = FormatText("%u Hz", row.info.m_nSampleRate);
        return;
    }
    row.cells[COL_TYPE] = QStringLiteral("Unknown");
    row.bTypeInRed = true;
}

FileRowData ReadFoundFile(mpg123_handle_struct* handle, const FoundFile& file)
{
    FileRowData row;
    row.cells[COL_NAME] = file.strName;
    const qsizetype slash = file.strPath.lastIndexOf(QLatin1Char('/'));
    // The path cell keeps the trailing slash; a path with no slash gives an empty cell.
    row.cells[COL_PATH] = slash >= 0 ? file.strPath.left(slash + 1) : QString();

    row.info.m_dSizeMB = static_cast<double>(static_cast<quint64>(file.nLength)) * kBytesToMB;
    row.cells[COL_SIZE] = FormatText("%.2f", row.info.m_dSizeMB);

    const qsizetype dot = file.strName.lastIndexOf(QLatin1Char('.'));
    // The extension is upper-cased, so "song.mp3" gives "MP3"; a name with no dot is upper-cased
    // whole.
    row.cells[COL_TYPE] = (dot >= 0 ? file.strName.mid(dot + 1) : file.strName).toUpper();
    row.cells[COL_MODIFIED] = LastModifiedText(file.lastWrite);

    // A name that is not what is on disk is never opened: another file could
    // be read in its place.
    row.info.m_bUndecodableName = file.bUndecodableName;
    // This must be set before ReadAudioInfo, which checks it to decide whether to open the path at
    // all.
    row.info.m_bUnusable = file.bUndecodableName ? 1 : 0;
    ReadAudioInfo(handle, file.strPath, row);
    return row;
}
