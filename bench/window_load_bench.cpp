// tarnwick-bench-window-load: filling the main window's list from the tree,
// through the real window and its loader thread, on the offscreen platform in
// a private home. Two sets, made once in WORK and kept there for the next run
// (about 5.8 GB; default tarnwick-bench-window-load in the temporary folder):
//  - tagged: 2,000 copies of one 180 s file, each with its own ID3v2 and
//    ID3v1 tags (made as tarnwick-bench-reader makes them), loaded as a
//    plain tree selection;
//  - deep: 20,000 hard links to four short tagged files in folders nested
//    five deep, loaded as a Ctrl selection (subfolders included).
// For each run: the time from LoadTreeFolder until the window is no longer
// loading, the longest gap between ticks of a 10 ms timer on the UI thread
// (from the start until 300 ms after the end), and, alternating with it, what
// the readers alone need for the same files (folder scan and ReadFoundFile on
// one thread, no list). Page cache warm. Prints `name value unit` lines.
// Usage: tarnwick-bench-window-load [WORK] [RUNS]
#include "AppEvents.h"
#include "BenchFigures.h"
#include "CKovaApp.h"
#include "CKovaDlg.h"
#include "CReportCtrl.h"
#include "Fixtures.h"
#include "FolderScan.h"
#include "InformationReader.h"
#include "StreamReader.h"
#include "TestMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStorageInfo>
#include <QTimer>

#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kTaggedFiles = 2000;
constexpr int kDeepFiles = 20000;
constexpr int kDeepFanOut = 4; // folders per folder, five levels: 1,024 leaves
constexpr int kDeepLevels = 5;
constexpr int kTickMs = 10;
constexpr int kTailMs = 300;

bool EnoughRoom(const QString& folder, qint64 bytes, qint64 inodes)
{
    struct statvfs fs = {};
    const bool inodesOk = statvfs(QFile::encodeName(folder).constData(), &fs) != 0 || fs.f_files == 0 ||
                          static_cast<qint64>(fs.f_favail) >= inodes;
    if (QStorageInfo(folder).bytesAvailable() < bytes || !inodesOk) {
        std::fprintf(stderr, "not enough free disk in %s: %lld MiB and %lld inodes needed\n",
                     qPrintable(folder), bytes / (1024 * 1024), inodes);
        return false;
    }
    return true;
}

// 2,000 copies of one 180 s sweep, each tagged on its own; the master lies
// outside the folder so that the folder holds exactly the copies.
bool MakeTaggedSet(const QString& work, const QString& folder)
{
    const QString last = QDir(folder).filePath(QString::asprintf("%04d Copy.mp3", kTaggedFiles - 1));
    if (QFile::exists(last))
        return true;
    QDir().mkpath(folder);
    const QString master = QDir(work).filePath(QStringLiteral("master.mp3"));
    if (!QFile::exists(master) && !MakeMp3(master, {.seconds = 180, .signal = FixtureSpec::Signal::Sweep}))
        return false;
    if (!EnoughRoom(work, QFileInfo(master).size() * (kTaggedFiles + 1), kTaggedFiles + 100))
        return false;
    std::fprintf(stderr, "making %d tagged files in %s\n", kTaggedFiles, qPrintable(folder));
    for (int i = 0; i < kTaggedFiles; ++i) {
        const QString path = QDir(folder).filePath(QString::asprintf("%04d Copy.mp3", i));
        QFile::remove(path);
        if (!QFile::copy(master, path))
            return false;
        TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
        TagLib::ID3v2::Tag* v2 = file.ID3v2Tag(true);
        TagLib::ID3v1::Tag* v1 = file.ID3v1Tag(true);
        for (TagLib::Tag* tag : {static_cast<TagLib::Tag*>(v2), static_cast<TagLib::Tag*>(v1)}) {
            tag->setArtist(TagLib::String("Artist ") + TagLib::String::number(i % 40));
            tag->setAlbum(TagLib::String("Album ") + TagLib::String::number(i % 100));
            tag->setTitle(TagLib::String("Title number ") + TagLib::String::number(i));
            tag->setTrack(static_cast<unsigned>(i % 20 + 1));
            tag->setYear(static_cast<unsigned>(1970 + i % 50));
            tag->setGenre("Rock");
        }
        file.save(TagLib::MPEG::File::ID3v1 | TagLib::MPEG::File::ID3v2);
    }
    return true;
}

// The leaf folders of the deep set, five levels of four folders each.
QStringList DeepLeaves(const QString& root)
{
    QStringList level{root};
    for (int depth = 0; depth < kDeepLevels; ++depth) {
        QStringList next;
        for (const QString& folder : std::as_const(level)) {
            for (int i = 0; i < kDeepFanOut; ++i)
                next << QDir(folder).filePath(QString::asprintf("Level%d %c", depth + 1, 'A' + i));
        }
        level = next;
    }
    return level;
}

// 20,000 hard links to four short tagged files of different formats, spread
// over the 1,024 leaf folders (19 or 20 each).
bool MakeDeepSet(const QString& work, const QString& root)
{
    const QStringList leaves = DeepLeaves(root);
    const QString lastLink =
        QDir(leaves.last()).filePath(QString::asprintf("%05d Short.mp3", kDeepFiles - 1));
    if (QFile::exists(lastLink))
        return true;
    const QString sources = QDir(work).filePath(QStringLiteral("short"));
    QDir().mkpath(sources);
    const FixtureSpec recipes[] = {
        {.seconds = 2,
         .id3v2 = true,
         .id3v1 = true,
         .artist = QStringLiteral("Short A"),
         .title = QStringLiteral("One")},
        {.rate = 22050,
         .channels = 1,
         .seconds = 2,
         .frequency = 330,
         .bitrate = 64,
         .id3v2 = true,
         .artist = QStringLiteral("Short B"),
         .title = QStringLiteral("Two")},
        {.rate = 48000,
         .seconds = 3,
         .signal = FixtureSpec::Signal::Noise,
         .bitrate = 192,
         .id3v1 = true,
         .artist = QStringLiteral("Short C"),
         .title = QStringLiteral("Three")},
        {.rate = 32000,
         .seconds = 1,
         .signal = FixtureSpec::Signal::Sweep,
         .id3v2 = true,
         .artist = QStringLiteral("Short D"),
         .album = QStringLiteral("Deep"),
         .track = QStringLiteral("4")},
    };
    QStringList shorts;
    for (size_t i = 0; i < std::size(recipes); ++i) {
        shorts << QDir(sources).filePath(QString::asprintf("short%zu.mp3", i));
        if (!QFile::exists(shorts.last()) && !MakeMp3(shorts.last(), recipes[i]))
            return false;
    }
    // Only the folders take room: the links share the four files' data.
    const qint64 folders = 1365;
    if (!EnoughRoom(work, folders * 64 * 1024 + 64 * 1024 * 1024, folders + 100))
        return false;
    std::fprintf(stderr, "making %d links in %s\n", kDeepFiles, qPrintable(root));
    int n = 0;
    for (qsizetype leaf = 0; leaf < leaves.size(); ++leaf) {
        QDir().mkpath(leaves[leaf]);
        const qsizetype count = kDeepFiles / leaves.size() + (leaf < kDeepFiles % leaves.size() ? 1 : 0);
        for (qsizetype i = 0; i < count; ++i, ++n) {
            const QString link = QDir(leaves[leaf]).filePath(QString::asprintf("%05d Short.mp3", n));
            QFile::remove(link);
            if (::link(QFile::encodeName(shorts[n % shorts.size()]).constData(),
                       QFile::encodeName(link).constData()) != 0) {
                std::fprintf(stderr, "cannot link %s\n", qPrintable(link));
                return false;
            }
        }
    }
    return n == kDeepFiles;
}

struct WindowFigures
{
    double seconds = 0;
    double longestGapMs = 0;
    double longestGapAtMs = 0; // when that gap ended, from the start
    int rows = 0;
    // Processor time during the load: the UI thread's and the other threads'
    // (almost all of it the loader's), and the UI thread's voluntary switches
    // (each a sleep waiting for the next event).
    double uiCpuSeconds = 0;
    double otherCpuSeconds = 0;
    long uiSwitches = 0;
};

double CpuSeconds(const rusage& usage)
{
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits (events running) while the window is loading, at most timeoutMs.
bool WaitWhileLoading(const CKovaDlg& window, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (window.IsLoading()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// One tree load through the window, with a 10 ms timer ticking on the UI
// thread. The list is emptied first (an empty folder selected) so the time is
// the load's alone.
WindowFigures LoadThroughWindow(CKovaDlg& window, const QString& empty, const QString& folder,
                                Qt::KeyboardModifiers modifiers)
{
    window.LoadTreeFolder(empty, Qt::NoModifier);
    WaitWhileLoading(window, 60000);
    RunEventsFor(kTailMs);

    WindowFigures figures;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(kTickMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double gap = (now - lastTick) / 1e6;
        if (gap > figures.longestGapMs) {
            figures.longestGapMs = gap;
            figures.longestGapAtMs = now / 1e6;
        }
        lastTick = now;
    });
    rusage threadBefore = {}, processBefore = {}, threadAfter = {}, processAfter = {};
    getrusage(RUSAGE_THREAD, &threadBefore);
    getrusage(RUSAGE_SELF, &processBefore);
    clock.start();
    ticker.start();
    window.LoadTreeFolder(folder, modifiers);
    if (!WaitWhileLoading(window, 600000))
        std::fprintf(stderr, "the load of %s did not end\n", qPrintable(folder));
    figures.seconds = clock.nsecsElapsed() / 1e9;
    getrusage(RUSAGE_THREAD, &threadAfter);
    getrusage(RUSAGE_SELF, &processAfter);
    figures.uiCpuSeconds = CpuSeconds(threadAfter) - CpuSeconds(threadBefore);
    figures.otherCpuSeconds = CpuSeconds(processAfter) - CpuSeconds(processBefore) - figures.uiCpuSeconds;
    figures.uiSwitches = threadAfter.ru_nvcsw - threadBefore.ru_nvcsw;
    // The status bar's refresh and the repaint after the sort come later.
    RunEventsFor(kTailMs);
    ticker.stop();
    figures.rows = window.List()->GetItemCount();
    return figures;
}

// The readers alone: the same folder scan and reads on this thread, no list.
double ReadersAlone(const QString& folder, bool includeSubfolders, int* files)
{
    QElapsedTimer clock;
    clock.start();
    int count = 0;
    FolderScan().Run(folder, includeSubfolders, [&](const FoundFile& file) {
        count += ReadFoundFile(g_hInfoDecoder, file).info.m_bUnusable ? 0 : 1;
    });
    *files = count;
    return clock.nsecsElapsed() / 1e9;
}

// What one blocking call from a worker thread to the window costs with
// nothing to do: the hand-over alone, which the loader pays once a file.
double EmptyRoundTripMicroseconds(QObject* receiver, int calls)
{
    std::atomic<bool> done{false};
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] {
        for (int i = 0; i < calls; ++i)
            SendBlocking(receiver, [] {});
        done.store(true, std::memory_order_release);
        QMetaObject::invokeMethod(
            receiver, [] {}, Qt::QueuedConnection); // the last wake-up
    });
    // Sleeps while there is nothing to do, as the window's event loop does.
    while (!done.load(std::memory_order_acquire))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
    return clock.nsecsElapsed() / 1e3 / calls;
}

// Runs one set: warm-up, then runs x (window, readers alone); prints the
// figures. False when a run listed the wrong number of rows.
bool MeasureSet(CKovaDlg& window, const char* name, const QString& empty, const QString& folder,
                Qt::KeyboardModifiers modifiers, int expected, int runs)
{
    const bool subfolders = (modifiers & Qt::ControlModifier) != 0;
    int found = 0;
    ReadersAlone(folder, subfolders, &found); // page cache warm
    std::vector<double> windowTimes, readerTimes, ratios, gaps;
    bool ok = found == expected;
    for (int run = 1; run <= runs; ++run) {
        const WindowFigures w = LoadThroughWindow(window, empty, folder, modifiers);
        const double readers = ReadersAlone(folder, subfolders, &found);
        ok = ok && w.rows == expected && found == expected;
        windowTimes.push_back(w.seconds);
        readerTimes.push_back(readers);
        ratios.push_back(w.seconds / readers);
        gaps.push_back(w.longestGapMs);
        std::printf("window_load.%s.run%d.window %.3f s\n", name, run, w.seconds);
        std::printf("window_load.%s.run%d.readers_alone %.3f s\n", name, run, readers);
        std::printf("window_load.%s.run%d.ratio %.2f x\n", name, run, w.seconds / readers);
        std::printf("window_load.%s.run%d.longest_ui_gap %.1f ms\n", name, run, w.longestGapMs);
        std::printf("window_load.%s.run%d.longest_ui_gap_at %.0f ms\n", name, run, w.longestGapAtMs);
        std::printf("window_load.%s.run%d.rows %d count\n", name, run, w.rows);
        std::printf("window_load.%s.run%d.ui_thread_cpu %.3f s\n", name, run, w.uiCpuSeconds);
        std::printf("window_load.%s.run%d.other_threads_cpu %.3f s\n", name, run, w.otherCpuSeconds);
        std::printf("window_load.%s.run%d.ui_thread_sleeps %ld count\n", name, run, w.uiSwitches);
        std::fflush(stdout);
    }
    std::printf("window_load.%s.files %d count\n", name, expected);
    std::printf("window_load.%s.window_median %.3f s\n", name, Median(windowTimes));
    std::printf("window_load.%s.readers_alone_median %.3f s\n", name, Median(readerTimes));
    std::printf("window_load.%s.ratio_median %.2f x\n", name, Median(ratios));
    std::printf("window_load.%s.per_file_median %.3f ms\n", name, Median(windowTimes) * 1000.0 / expected);
    std::printf("window_load.%s.longest_ui_gap_worst %.1f ms\n", name,
                *std::max_element(gaps.begin(), gaps.end()));
    std::fflush(stdout);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // A private home: the window's profile and settings never touch the
    // real ones.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TestEnv::Isolate();
    int status = 0;
    {
        QApplication app(argc, argv);
        const QStringList args = app.arguments();
        const QString work = args.size() > 1
                                 ? QDir(args[1]).absolutePath()
                                 : QDir::temp().filePath(QStringLiteral("tarnwick-bench-window-load"));
        const int runs = std::max(1, args.size() > 2 ? args[2].toInt() : 3);
        const QString tagged = QDir(work).filePath(QStringLiteral("tagged"));
        const QString deep = QDir(work).filePath(QStringLiteral("deep"));
        const QString empty = QDir(work).filePath(QStringLiteral("empty"));
        QDir().mkpath(empty);
        if (!MakeTaggedSet(work, tagged) || !MakeDeepSet(work, deep)) {
            std::fprintf(stderr, "cannot make the files in %s\n", qPrintable(work));
            status = 1;
        } else {
            std::printf("window_load.load_average_start %.2f load\n", LoadAverage());
            CKovaApp::StartServices();
            CKovaDlg::SetExitFunction([](int) {});
            auto window = std::make_unique<CKovaDlg>();
            window->show();
            QCoreApplication::processEvents();
            WaitWhileLoading(*window, 60000);
            RunEventsFor(kTailMs);

            bool ok = MeasureSet(*window, "tagged", empty, tagged, Qt::NoModifier, kTaggedFiles, runs);
            ok = MeasureSet(*window, "deep", empty, deep, Qt::ControlModifier, kDeepFiles, runs) && ok;
            std::vector<double> trips;
            for (int run = 0; run < runs; ++run)
                trips.push_back(EmptyRoundTripMicroseconds(window.get(), kDeepFiles));
            std::printf("window_load.empty_ui_call_median %.1f us\n", Median(trips));
            std::printf("window_load.load_average_end %.2f load\n", LoadAverage());
            // The destructor waits for any loader thread.
            window.reset();
            status = ok ? 0 : 1;
        }
    }
    TestEnv::Cleanup();
    return status;
}
