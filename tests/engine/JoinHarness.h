// Helpers of the join tests: a receiver that collects what a run sends, MP3
// fixtures turned into task files, and running a task to its end.
#pragma once

#include "ConversionTask.h"
#include "EncoderLibrary.h"
#include "Fixtures.h"
#include "JoinListener.h"
#include "JoinRun.h"
#include "JoinRunner.h"
#include "TestMain.h"

#include <QDir>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct LogLine
{
    int kind = 0;
    QString text;
};

// Collects the messages of a run on the test's main thread.
class JoinCollector : public QObject, public JoinListener
{
public:
    std::vector<LogLine> logs;
    std::vector<JoinPercents> progress;
    QStringList titles, sources, destinations;
    int doneCount = 0;
    bool ended = false;
    bool timerStarted = false;
    int progressAfterDone = 0;

    QStringList Texts() const
    {
        QStringList texts;
        for (const LogLine& line : logs) {
            texts << line.text;
        }
        return texts;
    }
    bool HasLine(const QString& text, int kind) const
    {
        for (const LogLine& line : logs) {
            if (line.text == text && line.kind == kind) {
                return true;
            }
        }
        return false;
    }
    int CountKind(int kind) const
    {
        int count = 0;
        for (const LogLine& line : logs) {
            count += line.kind == kind ? 1 : 0;
        }
        return count;
    }

    void OnProgress(const JoinPercents& percents) override
    {
        progress.push_back(percents);
        progressAfterDone += doneCount > 0 ? 1 : 0;
    }
    void OnLog(const QString& text, int kind) override { logs.push_back({kind, text}); }
    void OnDone() override { ++doneCount; }
    void OnTitle(const QString& title) override { titles << title; }
    void OnSource(const QString& path) override { sources << path; }
    void OnDestination(const QString& path) override { destinations << path; }
    void OnStartTimer(int) override { timerStarted = true; }
    void OnRunEnded() override { ended = true; }

protected:
    bool event(QEvent* e) override { return DispatchJoinEvent(e, *this) || QObject::event(e); }
};

// Message boxes shown by runs, recorded instead of shown.
struct MessageBoxRecorder
{
    std::mutex mutex;
    std::vector<std::pair<QString, MessageIcon>> boxes;

    MessageBoxRecorder()
    {
        SetMessageBoxHook([this](const QString& text, MessageIcon icon) {
            std::lock_guard<std::mutex> lock(mutex);
            boxes.emplace_back(text, icon);
            return kAnswerOk;
        });
    }
    ~MessageBoxRecorder() { SetMessageBoxHook({}); }
    std::vector<std::pair<QString, MessageIcon>> Boxes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return boxes;
    }
};

// Processes events until done() or the time limit; whether done() held.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 300000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(2);
    }
    QCoreApplication::processEvents();
    return true;
}

// Makes an MP3 fixture and describes it as a task file (gapless: the file
// decodes to exactly Frames() frames).
inline CFileToBeJoin MakeSource(const QString& path, const FixtureSpec& recipe)
{
    QString error;
    if (!MakeMp3(path, recipe, &error)) {
        qWarning("fixture %s: %s", qPrintable(path), qPrintable(error));
    }
    return CFileToBeJoin{path, uint32_t(recipe.rate), uint32_t(recipe.channels),
                         uint64_t(recipe.Frames()) * uint64_t(recipe.channels)};
}

// The encoder library of the build.
inline QString BuiltEncoderFolder()
{
    return TestEnv::BinDir();
}

// Output settings of the tests: the defaults, with the output path used as given.
inline CSettings TestSettings()
{
    CSettings settings;
    settings.SameAsSrc = 1;
    return settings;
}

// A join runner with its collector as the receiver; Run() starts it and
// waits for every thread.
struct CollectedJoin
{
    JoinCollector collector;
    JoinRunner runner{TestSettings()};
    CJoinRun* run = runner.Run().get();

    CollectedJoin() { SetEncoderFolder(BuiltEncoderFolder()); }
    ~CollectedJoin()
    {
        runner.Cancel();
        runner.Detach();
        WaitUntil([this] { return runner.AllThreadsEnded(); }, 60000);
    }

    void Add(const std::vector<CFileToBeJoin>& files, const QString& output, int channelMode = 0,
             int freqIndex = 0)
    {
        CConversionTask task = BuildTask(files, channelMode, freqIndex);
        task.m_strOutputPath = output;
        runner.AddTask(task);
    }
    bool Start() { return runner.Start(&collector); }
    // Waits until the task thread posted its end and every thread ended.
    bool Finish(int timeoutMs = 300000)
    {
        return WaitUntil([this] { return collector.ended && runner.AllThreadsEnded(); }, timeoutMs);
    }
    bool Run() { return Start() && Finish(); }
    bool Ok() const
    {
        return collector.doneCount == 1 &&
               collector.HasLine(QStringLiteral("Joining status: OK."), LOG_INFO) &&
               collector.CountKind(LOG_ERROR) == 0;
    }
};

// The decoded frames of a list of fixtures.
inline long long SumFrames(const std::vector<FixtureSpec>& recipes)
{
    long long frames = 0;
    for (const FixtureSpec& recipe : recipes) {
        frames += recipe.Frames();
    }
    return frames;
}

// The frames a fixture lasts once resampled to rate (whole when the rates
// divide evenly, as in the tests that compare exactly).
inline long long FramesAt(const FixtureSpec& recipe, int rate)
{
    return recipe.Frames() * rate / recipe.rate;
}
