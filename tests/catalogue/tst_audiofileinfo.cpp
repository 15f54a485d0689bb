// The audio file record and the list column table.
#include "AudioFileInfo.h"
#include "ListColumns.h"
#include "TestMain.h"

class TestAudioFileInfo : public QObject
{
    Q_OBJECT

private slots:
    // A default-constructed record must have every count and measure at zero, and MayTouchOnDisk
    // must return true.
    void freshRecordIsZero()
    {
        const CAudioFileInfo info;
        QCOMPARE(info.m_bUnusable, 0);
        QCOMPARE(info.m_nTrack, uint8_t(0));
        QCOMPARE(info.m_nTrackTotal, uint8_t(0));
        QCOMPARE(info.m_nSampleRate, 0u);
        QCOMPARE(info.m_nChannels, 0u);
        QCOMPARE(info.m_nSamples, int64_t(0));
        QCOMPARE(info.m_nBitrate, 0);
        QCOMPARE(info.m_dSizeMB, 0.0);
        QCOMPARE(info.m_dDuration, 0.0);
        QVERIFY(!info.m_bUndecodableName);
        QVERIFY(info.MayTouchOnDisk());
    }

    void duration()
    {
        // The sample count is divided by rate times channels: 4410000 / (44100 × 2) = 50 s. A zero
        // rate yields 0.0 rather than a division by zero.
        QCOMPARE(CAudioFileInfo::DurationOf(4410000, 44100, 2), 50.0);
        QCOMPARE(CAudioFileInfo::DurationOf(4410000, 0, 2), 0.0);
        // The count is taken as unsigned.
        QVERIFY(CAudioFileInfo::DurationOf(-1, 44100, 2) > 1e14);
    }

    void columnTable()
    {
        static const char* const headers[] = {
            "Name",     "Path",          "Type",     "Tag",       "Artist",  "Album Artist",
            "Album",    "Track",         "Title",    "Genre",     "Date",    "Comment",
            "Size(MB)", "Last Modified", "Duration", "Frequency", "Channel", "Bitrate"};
        static const int widths[] = {150, 150, 65,  100, 110, 110, 110, 85, 150,
                                     70,  65,  110, 85,  120, 88,  96,  88, 88};
        // The loop below runs to COL_COUNT, so this check also ties the table size to 18.
        QCOMPARE(int(kListColumns.size()), 18);
        for (int i = 0; i < COL_COUNT; ++i) {
            QCOMPARE(kListColumns[i].index, i);
            QCOMPARE(QLatin1String(kListColumns[i].header), QLatin1String(headers[i]));
            QCOMPARE(kListColumns[i].width, widths[i]);
            // Left-aligned are Name, Path, Artist through Album, Title, Genre and Comment; every
            // other column is right-aligned.
            const bool left = i <= COL_PATH || (i >= COL_ARTIST && i <= COL_ALBUM) || i == COL_TITLE ||
                              i == COL_GENRE || i == COL_COMMENT;
            QCOMPARE(kListColumns[i].align, left ? ColumnAlign::Left : ColumnAlign::Right);
            // Indexes 7, 12, 15, 16 and 17 are Track, Size(MB), Frequency, Channel and Bitrate.
            // Date and Duration are not numeric.
            QCOMPARE(IsNumericColumn(i), i == 7 || i == 12 || i == 15 || i == 16 || i == 17);
        }
    }
};

TARNWICK_TEST_MAIN(TestAudioFileInfo)
#include "tst_audiofileinfo.moc"
