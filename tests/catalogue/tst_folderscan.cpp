// The folder scan: which files of a tree are found, in which order, and how
// a scan ends early, also on worker threads.
#include "FolderScan.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void WriteFile(const QString& path, const QByteArray& content = QByteArrayLiteral("data"))
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// Paths below root of what a scan found, in the order found.
QStringList RelativePaths(const QString& root, const QList<FoundFile>& files)
{
    QStringList paths;
    for (const FoundFile& file : files) {
        paths << file.strPath.mid(root.size() + 1);
    }
    return paths;
}

QList<FoundFile> Scan(const QString& folder, bool includeSubfolders, bool* completed = nullptr)
{
    QList<FoundFile> found;
    const bool done =
        FolderScan().Run(folder, includeSubfolders, [&found](const FoundFile& file) { found << file; });
    if (completed) {
        *completed = done;
    }
    return found;
}

const QStringList kRootFiles = {QStringLiteral("*.mp3"), QStringLiteral("SONG.MP3"),
                                QStringLiteral("a[1].mp3"), QStringLiteral("b.mp3"),
                                QStringLiteral("link.mp3")};

} // namespace

class TestFolderScan : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_root;

private slots:
    // root/  *.mp3  SONG.MP3  a[1].mp3  b.mp3  link.mp3 -> b.mp3  gone.mp3 -> (nothing)
    //        notes.txt  x.mp3 (FIFO)  .dot.mp3  .hidden/h.mp3
    //        sub/c.mp3  sub/deeper/d.mp3  sub/folder.mp3/e.mp3  sub/loop -> root
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path() + QStringLiteral("/root");
        QDir dir(m_dir.path());
        QVERIFY(dir.mkpath(QStringLiteral("root/.hidden")));
        QVERIFY(dir.mkpath(QStringLiteral("root/sub/deeper")));
        QVERIFY(dir.mkpath(QStringLiteral("root/sub/folder.mp3")));
        for (const char* name : {"*.mp3", "SONG.MP3", "a[1].mp3", "b.mp3", "notes.txt", ".dot.mp3",
                                 ".hidden/h.mp3", "sub/c.mp3", "sub/deeper/d.mp3", "sub/folder.mp3/e.mp3"}) {
            WriteFile(m_root + QLatin1Char('/') + QLatin1String(name));
        }
        QCOMPARE(::symlink("b.mp3", QFile::encodeName(m_root + QStringLiteral("/link.mp3")).constData()), 0);
        QCOMPARE(::symlink("missing", QFile::encodeName(m_root + QStringLiteral("/gone.mp3")).constData()),
                 0);
        QCOMPARE(::symlink("..", QFile::encodeName(m_root + QStringLiteral("/sub/loop")).constData()), 0);
        QCOMPARE(::mkfifo(QFile::encodeName(m_root + QStringLiteral("/x.mp3")).constData(), 0600), 0);
    }

    void foundFilesInOrder_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("subfolders");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("own files only") << QString() << false << kRootFiles;
        QTest::newRow("with subfolders")
            << QString() << true
            << kRootFiles + QStringList{QStringLiteral("sub/c.mp3"), QStringLiteral("sub/deeper/d.mp3"),
                                        QStringLiteral("sub/folder.mp3/e.mp3")};
        // Started below, the link leads up into the root once; the root's
        // link back down is not entered again.
        QStringList viaLoop = {QStringLiteral("sub/c.mp3"), QStringLiteral("sub/deeper/d.mp3"),
                               QStringLiteral("sub/folder.mp3/e.mp3")};
        for (const QString& name : kRootFiles) {
            viaLoop << QStringLiteral("sub/loop/") + name;
        }
        QTest::newRow("link loop entered once") << QStringLiteral("sub") << true << viaLoop;
        QTest::newRow("folder named like a file") << QStringLiteral("sub/folder.mp3") << false
                                                  << QStringList{QStringLiteral("sub/folder.mp3/e.mp3")};
        QTest::newRow("hidden folder given itself")
            << QStringLiteral(".hidden") << false << QStringList{QStringLiteral(".hidden/h.mp3")};
        QTest::newRow("missing folder") << QStringLiteral("nowhere") << true << QStringList();
    }

    void foundFilesInOrder()
    {
        QFETCH(QString, start);
        QFETCH(bool, subfolders);
        QFETCH(QStringList, expected);
        const QString folder = start.isEmpty() ? m_root : m_root + QLatin1Char('/') + start;
        bool completed = false;
        QCOMPARE(RelativePaths(m_root, Scan(folder, subfolders, &completed)), expected);
        QVERIFY(completed);
    }

    // Name, size and time come from the entry itself; a link reports the
    // file it leads to under its own name.
    void foundFileRecord()
    {
        WriteFile(m_root + QStringLiteral("/sub/deeper/d.mp3"), QByteArray(1234, 'x'));
        const QDateTime written = QFileInfo(m_root + QStringLiteral("/sub/deeper/d.mp3")).lastModified();
        QList<FoundFile> found = Scan(m_root + QStringLiteral("/sub/deeper"), false);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].strName, QStringLiteral("d.mp3"));
        QCOMPARE(found[0].strPath, m_root + QStringLiteral("/sub/deeper/d.mp3"));
        QCOMPARE(found[0].nLength, 1234);
        QCOMPARE(found[0].lastWrite, written);
        QVERIFY(!found[0].bUndecodableName);
        // A trailing '/' on the start folder makes no double slash.
        QCOMPARE(Scan(m_root + QStringLiteral("/sub/deeper/"), false).value(0).strPath, found[0].strPath);
    }

    // A name that is not UTF-8, of the file or of a folder above it, flags
    // the file; a valid name holding U+FFFD itself is not flagged.
    void undecodableNames()
    {
        QTemporaryDir dir;
        const QByteArray base = QFile::encodeName(dir.path());
        const QList<QByteArray> files = {base + "/ok.mp3", base + "/\xef\xbf\xbd.mp3", base + "/\xff.mp3",
                                         base + "/\xfe/f.mp3"};
        // QTemporaryDir cannot remove names it cannot decode.
        const auto removeRaw = qScopeGuard([&] {
            for (const QByteArray& file : files) {
                ::unlink(file.constData());
            }
            ::rmdir((base + "/\xfe").constData());
        });
        QCOMPARE(::mkdir((base + "/\xfe").constData(), 0700), 0);
        for (const QByteArray& file : files) {
            const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        const QList<FoundFile> found = Scan(dir.path(), true);
        const QString replaced = QString(QChar::ReplacementCharacter) + QStringLiteral(".mp3");
        QCOMPARE(found.size(), 4);
        QCOMPARE(found[0].strName, QStringLiteral("ok.mp3"));
        QVERIFY(!found[0].bUndecodableName);
        QCOMPARE(found[1].strName, replaced);
        QVERIFY(!found[1].bUndecodableName);
        QCOMPARE(found[2].strName, replaced);
        QVERIFY(found[2].bUndecodableName);
        QCOMPARE(found[3].strName, QStringLiteral("f.mp3"));
        QVERIFY(found[3].bUndecodableName);
    }

    // /proc/self/root leads to "/": entering proc would walk the whole system.
    void pseudoFileSystemsNotEntered()
    {
        FolderScan scan;
        QStringList entered;
        scan.SetFolderCallback([&entered](const QString& folder) { entered << folder; });
        int found = 0;
        QVERIFY(scan.Run(QStringLiteral("/proc"), true, [&found](const FoundFile&) { ++found; }));
        QCOMPARE(found, 0);
        QCOMPARE(entered, QStringList());
    }

    // The predicate is asked between entries: a scan stopped after the third
    // file of a deep tree reports nothing more, not even the folders below.
    void stopEndsDeepScan()
    {
        QTemporaryDir dir;
        QString folder = dir.path();
        for (int level = 0; level < 30; ++level) {
            WriteFile(folder + QStringLiteral("/f.mp3"));
            folder += QStringLiteral("/d");
            QVERIFY(QDir().mkdir(folder));
        }
        int found = 0;
        int entered = 0;
        FolderScan scan([&found] { return found >= 3; });
        scan.SetFolderCallback([&entered](const QString&) { ++entered; });
        QVERIFY(!scan.Run(dir.path(), true, [&found](const FoundFile&) { ++found; }));
        QCOMPARE(found, 3);
        QCOMPARE(entered, 3);

        FolderScan stopped([] { return true; });
        found = 0;
        QVERIFY(!stopped.Run(dir.path(), true, [&found](const FoundFile&) { ++found; }));
        QCOMPARE(found, 0);
    }

    // Scans on two worker threads at once, one stopped from this thread
    // through an atomic flag while it is inside its first file's callback.
    void workerThreads()
    {
        QList<FoundFile> whole;
        std::thread full(
            [&] { FolderScan().Run(m_root, true, [&whole](const FoundFile& file) { whole << file; }); });

        std::atomic<bool> started{false};
        std::atomic<bool> stop{false};
        int found = 0;
        bool completed = true;
        std::thread stopped([&] {
            FolderScan scan([&stop] { return stop.load(std::memory_order_acquire); });
            completed = scan.Run(m_root, true, [&](const FoundFile&) {
                ++found;
                started.store(true, std::memory_order_release);
                while (!stop.load(std::memory_order_acquire)) {
                    std::this_thread::yield();
                }
            });
        });
        while (!started.load(std::memory_order_acquire)) {
            std::this_thread::yield();
        }
        stop.store(true, std::memory_order_release);
        stopped.join();
        full.join();

        QCOMPARE(whole.size(), 8);
        QCOMPARE(found, 1);
        QVERIFY(!completed);
    }
};

TARNWICK_TEST_MAIN(TestFolderScan)
#include "tst_folderscan.moc"
