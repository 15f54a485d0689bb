// FileDescriptor and OpenRegularFile: only regular files are opened, never
// blocking, and every descriptor is closed exactly once.
#include "FileDescriptor.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// F_GETFD fails with -1 on a descriptor that is not open, which checks closing at the system level
// without going through FileDescriptor.
bool IsOpenDescriptor(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

} // namespace

class TestFileDescriptor : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString Path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        // Fixture: a 3-byte file "ID3", a directory and a named pipe that both carry the .mp3
        // suffix, a link to the file, a dangling link, and a link to the character device
        // /dev/null.
        QVERIFY(m_dir.isValid());
        QFile file(Path("song.mp3"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ID3");
        file.close();
        QVERIFY(QDir().mkdir(Path("folder.mp3")));
        QCOMPARE(::mkfifo(QFile::encodeName(Path("pipe.mp3")).constData(), 0600), 0);
        QVERIFY(QFile::link(Path("song.mp3"), Path("link.mp3")));
        QVERIFY(QFile::link(Path("gone.mp3"), Path("dangling.mp3")));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), Path("device.mp3")));
    }

    void opens_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        // An error of 0 means success; the rows for the links show that symbolic links are
        // followed to their target.
        QTest::newRow("regular file") << "song.mp3" << 0;
        QTest::newRow("link to a regular file") << "link.mp3" << 0;
        QTest::newRow("missing") << "gone.mp3" << ENOENT;
        QTest::newRow("dangling link") << "dangling.mp3" << ENOENT;
        QTest::newRow("folder") << "folder.mp3" << EISDIR;
        // A pipe without a writer would block a plain open for ever.
        QTest::newRow("named pipe") << "pipe.mp3" << kErrorNotRegularFile;
        // A character device gets the same code as the pipe, not a system errno.
        QTest::newRow("device") << "device.mp3" << kErrorNotRegularFile;
    }

    void opens()
    {
        QFETCH(QString, name);
        QFETCH(int, error);
        // Seeded with a value no row expects, so the test proves OpenRegularFile writes the code
        // on success (0) and does not leave it untouched.
        int got = 12345;
        const FileDescriptor fd = OpenRegularFile(m_dir.filePath(name), &got);
        QCOMPARE(got, error);
        QCOMPARE(fd.IsOpen(), error == 0);
        if (fd.IsOpen()) {
            // Four zeroed bytes with three read leave a terminating zero, so QByteArray(bytes)
            // stops after "ID3".
            char bytes[4] = {};
            QCOMPARE(::read(fd.Get(), bytes, sizeof bytes), ssize_t(3));
            QCOMPARE(QByteArray(bytes), QByteArray("ID3"));
        }
    }

    void flagsFollowTheReadMode()
    {
        // Without a mode argument the file opens blocking, and the error pointer may be null.
        const FileDescriptor blocking = OpenRegularFile(Path("song.mp3"));
        const FileDescriptor nonBlocking = OpenRegularFile(Path("song.mp3"), nullptr, ReadMode::NonBlocking);
        QVERIFY(blocking.IsOpen() && nonBlocking.IsOpen());
        // Masking to O_NONBLOCK | O_ACCMODE ignores other status flags the platform may add, so
        // only read-only access and the blocking choice are compared.
        QCOMPARE(::fcntl(blocking.Get(), F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_RDONLY);
        QCOMPARE(::fcntl(nonBlocking.Get(), F_GETFL) & (O_NONBLOCK | O_ACCMODE), O_RDONLY | O_NONBLOCK);
        // Both modes set close-on-exec.
        QVERIFY(::fcntl(blocking.Get(), F_GETFD) & FD_CLOEXEC);
        QVERIFY(::fcntl(nonBlocking.Get(), F_GETFD) & FD_CLOEXEC);
    }

    void errorTexts()
    {
        QCOMPARE(FileErrorText(kErrorNotRegularFile), QStringLiteral("Not a regular file"));
        // Codes other than kErrorNotRegularFile read as the system text from qt_error_string.
        QCOMPARE(FileErrorText(EISDIR), qt_error_string(EISDIR));
        QCOMPARE(FileErrorText(ENOENT), qt_error_string(ENOENT));
    }

    void ownershipClosesExactlyOnce()
    {
        // Declared outside the block so the number can still be checked after all three objects
        // are destroyed.
        int raw = -1;
        {
            FileDescriptor first = OpenRegularFile(Path("song.mp3"));
            raw = first.Get();
            FileDescriptor second(std::move(first));
            // A moved-from descriptor is empty and will not close the number it gave away.
            QVERIFY(!first.IsOpen());
            QCOMPARE(second.Get(), raw);
            FileDescriptor third = OpenRegularFile(Path("song.mp3"));
            const int replaced = third.Get();
            third = std::move(second); // the descriptor third held is closed here
            QVERIFY(!IsOpenDescriptor(replaced));
            QCOMPARE(third.Get(), raw);
            QVERIFY(IsOpenDescriptor(raw));
        }
        // At the end of the block first and second are empty and only third held raw, so it was
        // closed exactly once.
        QVERIFY(!IsOpenDescriptor(raw));

        FileDescriptor kept = OpenRegularFile(Path("song.mp3"));
        // Release hands the number out without closing it and leaves the object empty; Close on an
        // empty object returns 0.
        raw = kept.Release();
        QVERIFY(!kept.IsOpen());
        QCOMPARE(kept.Close(), 0);
        QVERIFY(IsOpenDescriptor(raw));
        // A FileDescriptor can adopt a raw number and then owns its closing.
        FileDescriptor again(raw);
        QCOMPARE(again.Close(), 0);
        QVERIFY(!IsOpenDescriptor(raw));
        QCOMPARE(again.Close(), 0); // closing nothing
    }
};

TARNWICK_TEST_MAIN(TestFileDescriptor)
#include "tst_filedescriptor.moc"
