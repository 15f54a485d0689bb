// tarnwick-bench-window-join: one join through the progress window against
// the same join by tarnwick-join, on the offscreen platform in a private home.
// Two sets, made once in WORK and kept there for the next run (default
// tarnwick-bench-window-join in the temporary folder):
//  - same: 12 files of 180 s, 44,100 Hz stereo, sweeps and noise at -12 dBFS,
//    128 kbit/s (the recipes of the join benchmark's "same" set);
//  - short: 6 files of 20 s of the same kind, where the fixed costs of the
//    window (showing it, its first paint) weigh more.
// For each run, alternately (the order turning from run to run): (a)
// tarnwick-join on the files as a child process (wall time; processor time
// from wait4), then tarnwick-join --list on them (what reading the files costs
// the command line, which the window's list has done before a join); (b) the
// same join in this process through a
// CConvProg (wall time from open() until the window is finished; processor
// time of the process from getrusage deltas, taken once every thread of the
// run has ended; the UI thread's own processor time, and how much of it went
// into the progress and log messages). Both outputs are decoded once a set
// and must be the inputs' length. Prints `name value unit` lines.
// Usage: tarnwick-bench-window-join [WORK] [RUNS]
#include "BenchFigures.h"
#include "CConvProg.h"
#include "CKovaApp.h"
#include "ConversionTask.h"
#include "Fixtures.h"
#include "JoinEvents.h"
#include "JoinRunner.h"
#include "Settings.h"
#include "StreamReader.h"
#include "TestMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

extern char** environ;

namespace {

struct SetRecipe
{
    const char* name;
    int files;
    double seconds;
};

constexpr SetRecipe kSets[] = {{"same", 12, 180.0}, {"short", 6, 20.0}};

double Seconds(const timeval& tv)
{
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

double CpuSeconds(const rusage& usage)
{
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double ProcessCpuSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return CpuSeconds(usage);
}

double ThreadCpuSeconds()
{
    timespec ts = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The set's files, made with the join benchmark's recipes: even files a
// sweep, odd ones noise, seeded by their number.
QStringList MakeSet(const QString& work, const SetRecipe& recipe)
{
    const QString folder = QDir(work).filePath(QString::fromLatin1(recipe.name));
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < recipe.files; ++i) {
        const QString path = QDir(folder).filePath(QString::asprintf("%s-%02d-44100-2.mp3", recipe.name, i));
        if (!QFile::exists(path)) {
            const FixtureSpec fixture{.seconds = recipe.seconds,
                                      .signal = i % 2 == 0 ? FixtureSpec::Signal::Sweep
                                                           : FixtureSpec::Signal::Noise,
                                      .levelDb = -12.0,
                                      .bitrate = 128,
                                      .seed = uint32_t(i + 1)};
            QString error;
            std::fprintf(stderr, "making %s\n", qPrintable(path));
            if (!MakeMp3(path, fixture, &error)) {
                std::fprintf(stderr, "cannot make %s: %s\n", qPrintable(path), qPrintable(error));
                return {};
            }
        }
        paths << path;
    }
    return paths;
}

struct ChildFigures
{
    double wall = 0;
    double cpu = 0;
    bool ok = false;
};

// Runs a program with its output thrown away; wall time from before the
// spawn until wait4 returns, processor time from wait4's usage.
ChildFigures RunChild(const QStringList& command)
{
    std::vector<QByteArray> bytes;
    for (const QString& arg : command)
        bytes.push_back(QFile::encodeName(arg));
    std::vector<char*> argv;
    for (QByteArray& arg : bytes)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ChildFigures figures;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return figures;
    }
    int status = 0;
    rusage usage = {};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "cannot wait for %s\n", argv[0]);
            return figures;
        }
    }
    figures.wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    figures.cpu = CpuSeconds(usage);
    figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!figures.ok)
        std::fprintf(stderr, "%s failed (status %d)\n", argv[0], status);
    return figures;
}

// The progress window with its message handlers timed on the UI thread.
class TimedConvProg : public CConvProg
{
public:
    using CConvProg::CConvProg;

    void OnProgress(const JoinPercents& percents) override
    {
        const double start = ThreadCpuSeconds();
        CConvProg::OnProgress(percents);
        m_progressCpu += ThreadCpuSeconds() - start;
        ++m_progressCalls;
    }
    void OnLog(const QString& text, int kind) override
    {
        const double start = ThreadCpuSeconds();
        CConvProg::OnLog(text, kind);
        m_logCpu += ThreadCpuSeconds() - start;
        if (kind > LOG_INFO)
            std::fprintf(stderr, "window log: %s\n", qPrintable(text));
    }
    // Comes after WM_JOIN_DONE, or alone when the run failed or stopped.
    void OnRunEnded() override
    {
        CConvProg::OnRunEnded();
        m_bRunEnded = true;
    }

    double m_progressCpu = 0;
    double m_logCpu = 0;
    int m_progressCalls = 0;
    bool m_bRunEnded = false;
};

struct WindowFigures
{
    double wall = 0;        // open() until finished
    double cpu = 0;         // the process, until every thread of the run ended
    double uiCpu = 0;       // the UI thread, same span
    double progressCpu = 0; // of uiCpu: the progress messages' handling
    double logCpu = 0;      // of uiCpu: the log lines
    int progressCalls = 0;
    bool ok = false;
};

WindowFigures JoinThroughWindow(QWidget& parent, const CSettings& settings, const CConversionTask& task)
{
    WindowFigures figures;
    TimedConvProg window(settings, &parent);
    window.AddTask(task);
    JoinRunner& runner = window.Runner();

    const double processBefore = ProcessCpuSeconds();
    const double threadBefore = ThreadCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    window.open();
    while (!window.IsFinished() && !window.m_bRunEnded)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    figures.wall = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // The encoder may still be closing its file after WM_JOIN_DONE; its
    // processor time belongs to the join.
    while (!runner.AllThreadsEnded()) {
        QCoreApplication::processEvents();
        QThread::usleep(500);
    }
    figures.uiCpu = ThreadCpuSeconds() - threadBefore;
    figures.cpu = ProcessCpuSeconds() - processBefore;
    figures.progressCpu = window.m_progressCpu;
    figures.logCpu = window.m_logCpu;
    figures.progressCalls = window.m_progressCalls;
    figures.ok = window.IsFinished();
    if (!figures.ok) {
        // The window's destructor detaches the ended run.
        std::fprintf(stderr, "the window's join did not finish\n");
        return figures;
    }
    // Finish closes the window as the user would.
    if (auto* finish = qobject_cast<QPushButton*>(window.Control(CConvProg::IDC_CANCEL)))
        finish->click();
    QCoreApplication::processEvents();
    return figures;
}

// Measures one set: RUNS alternations of the command line and the window,
// each followed by --list;
// prints the figures. False when a join failed or the outputs' lengths are
// not the inputs'.
bool MeasureSet(QWidget& parent, const QString& work, const SetRecipe& recipe, int runs)
{
    const QStringList paths = MakeSet(work, recipe);
    if (paths.isEmpty())
        return false;

    // What the list holds for each file, read as the window's loader reads it.
    std::vector<CFileToBeJoin> files;
    long long expectedFrames = 0;
    for (const QString& path : paths) {
        CAudioFileInfo info;
        ReadStreamFigures(g_hInfoDecoder, path, info);
        if (info.m_bUnusable) {
            std::fprintf(stderr, "%s is unusable\n", qPrintable(path));
            return false;
        }
        files.push_back({path, info.m_nSampleRate, info.m_nChannels, static_cast<uint64_t>(info.m_nSamples)});
        expectedFrames += static_cast<long long>(info.m_nSamples / std::max(1u, info.m_nChannels));
    }

    const QString name = QString::fromLatin1(recipe.name);
    const QString cliOutput = QDir(work).filePath(name + QStringLiteral("-cli.mp3"));
    const QString windowOutput = QDir(work).filePath(name + QStringLiteral("-window.mp3"));
    const QString join =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tarnwick-join"));
    // The window's settings as tarnwick-join sets them from its options:
    // 128 kbit/s, automatic channels and rate, the output path used as given.
    CSettings settings = g_Settings;
    settings.LameBits = 11;
    settings.LameChannel = 0;
    settings.Freq = 0;
    settings.SameAsSrc = 1;
    CConversionTask task = BuildTask(files, settings.LameChannel, settings.Freq);
    task.m_strOutputPath = windowOutput;

    const QStringList cliCommand = QStringList{join,
                                               QStringLiteral("-q"),
                                               QStringLiteral("--overwrite"),
                                               QStringLiteral("-b"),
                                               QStringLiteral("128"),
                                               QStringLiteral("--channels"),
                                               QStringLiteral("auto"),
                                               QStringLiteral("-o"),
                                               cliOutput} +
                                   paths;
    const QStringList listCommand = QStringList{join, QStringLiteral("--list")} + paths;

    const char* set = recipe.name;
    std::vector<double> cliWall, cliCpu, listCpu, winWall, winCpu, uiCpu, uiShare, progressCpu, logCpu;
    std::vector<double> wallRatio, cpuRatio;
    bool ok = true;
    for (int run = 1; run <= runs; ++run) {
        // The order turns each run, so that neither side always follows
        // the other (the processor's clock and caches after a long join).
        ChildFigures cli, list;
        WindowFigures win;
        if (run % 2 == 1) {
            cli = RunChild(cliCommand);
            win = JoinThroughWindow(parent, settings, task);
        } else {
            win = JoinThroughWindow(parent, settings, task);
            cli = RunChild(cliCommand);
        }
        list = RunChild(listCommand);
        ok = ok && cli.ok && list.ok && win.ok;
        cliWall.push_back(cli.wall);
        cliCpu.push_back(cli.cpu);
        listCpu.push_back(list.cpu);
        winWall.push_back(win.wall);
        winCpu.push_back(win.cpu);
        uiCpu.push_back(win.uiCpu);
        uiShare.push_back(100.0 * win.uiCpu / win.cpu);
        progressCpu.push_back(win.progressCpu);
        logCpu.push_back(win.logCpu);
        wallRatio.push_back(win.wall / cli.wall);
        cpuRatio.push_back(win.cpu / cli.cpu);
        std::printf("window_join.%s.run%d.cli_wall %.3f s\n", set, run, cli.wall);
        std::printf("window_join.%s.run%d.cli_cpu %.3f s\n", set, run, cli.cpu);
        std::printf("window_join.%s.run%d.cli_list_cpu %.3f s\n", set, run, list.cpu);
        std::printf("window_join.%s.run%d.window_wall %.3f s\n", set, run, win.wall);
        std::printf("window_join.%s.run%d.window_cpu %.3f s\n", set, run, win.cpu);
        std::printf("window_join.%s.run%d.ui_thread_cpu %.4f s\n", set, run, win.uiCpu);
        std::printf("window_join.%s.run%d.ui_progress_cpu %.4f s\n", set, run, win.progressCpu);
        std::printf("window_join.%s.run%d.ui_log_cpu %.4f s\n", set, run, win.logCpu);
        std::printf("window_join.%s.run%d.progress_updates %d count\n", set, run, win.progressCalls);
        std::fflush(stdout);
    }

    const DecodedAudio cliAudio = DecodeMp3(cliOutput);
    const DecodedAudio windowAudio = DecodeMp3(windowOutput);
    const bool lengthsOk = cliAudio.ok && windowAudio.ok && cliAudio.Frames() == expectedFrames &&
                           windowAudio.Frames() == expectedFrames;
    if (!lengthsOk)
        std::fprintf(stderr, "%s: decoded lengths cli %lld, window %lld, inputs %lld frames\n", set,
                     cliAudio.Frames(), windowAudio.Frames(), expectedFrames);

    const double audioSeconds = static_cast<double>(expectedFrames) / 44100.0;
    std::printf("window_join.%s.audio %.0f s\n", set, audioSeconds);
    std::printf("window_join.%s.cli_wall %.3f s\n", set, Median(cliWall));
    std::printf("window_join.%s.window_wall %.3f s\n", set, Median(winWall));
    std::printf("window_join.%s.cli_cpu %.3f s\n", set, Median(cliCpu));
    std::printf("window_join.%s.window_cpu %.3f s\n", set, Median(winCpu));
    std::printf("window_join.%s.cli_list_cpu %.3f s\n", set, Median(listCpu));
    std::printf("window_join.%s.window_over_cli_wall %.3f ratio\n", set, Median(winWall) / Median(cliWall));
    std::printf("window_join.%s.window_over_cli_cpu %.3f ratio\n", set, Median(winCpu) / Median(cliCpu));
    std::printf("window_join.%s.window_over_cli_wall_paired %.3f ratio\n", set, Median(wallRatio));
    std::printf("window_join.%s.window_over_cli_cpu_paired %.3f ratio\n", set, Median(cpuRatio));
    std::printf("window_join.%s.ui_thread_cpu %.4f s\n", set, Median(uiCpu));
    std::printf("window_join.%s.ui_progress_cpu %.4f s\n", set, Median(progressCpu));
    std::printf("window_join.%s.ui_log_cpu %.4f s\n", set, Median(logCpu));
    std::printf("window_join.%s.ui_share_of_window_cpu %.2f %%\n", set, Median(uiShare));
    std::printf("window_join.%s.decoded_frames cli %lld window %lld inputs %lld\n", set, cliAudio.Frames(),
                windowAudio.Frames(), expectedFrames);
    std::fflush(stdout);
    return ok && lengthsOk;
}

} // namespace

int main(int argc, char** argv)
{
    // A private home: the window's profile and settings never touch the
    // real ones, and no session bus is reached.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TestEnv::Isolate();
    int status = 0;
    {
        QApplication app(argc, argv);
        const QStringList args = app.arguments();
        const QString work = args.size() > 1
                                 ? QDir(args[1]).absolutePath()
                                 : QDir::temp().filePath(QStringLiteral("tarnwick-bench-window-join"));
        const int runs = std::max(1, args.size() > 2 ? args[2].toInt() : 5);
        QDir().mkpath(work);
        CKovaApp::StartServices();
        // The main window stands behind the progress window; a plain one is
        // enough for its parent.
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        QCoreApplication::processEvents();

        std::printf("window_join.load_average_start %.2f load\n", LoadAverage());
        bool ok = true;
        for (const SetRecipe& recipe : kSets)
            ok = MeasureSet(parent, work, recipe, runs) && ok;
        std::printf("window_join.load_average_end %.2f load\n", LoadAverage());
        status = ok ? 0 : 1;
    }
    TestEnv::Cleanup();
    return status;
}
