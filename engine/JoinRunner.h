// The owner of one join run, shared by the command line and the progress
// window: makes the run with its settings, takes the tasks, starts it with a
// receiver, and stops, detaches and waits for it.
#pragma once

#include "ConversionTask.h"
#include "JoinRun.h"
#include "Settings.h"

#include <memory>

class QObject;

// Lifecycle on the host's thread: construct with the settings, AddTask,
// Start(receiver); SetPaused / Cancel while it runs; the receiver gets the
// run's messages as events (DispatchJoinEvent turns them into calls). Before
// the receiver goes away: Detach, then Wait with a bound (the threads never
// wait for a detached receiver, so a bounded Wait on the receiver's thread
// cannot deadlock). The destructor cancels and detaches without waiting;
// threads still finishing keep the run alive until they end.
class JoinRunner
{
public:
    explicit JoinRunner(const CSettings& settings);
    ~JoinRunner();

    JoinRunner(const JoinRunner&) = delete;
    JoinRunner& operator=(const JoinRunner&) = delete;

    // Appends a task and adds its expected total to the run total. Before Start.
    void AddTask(const CConversionTask& task);
    // Sets the receiver (may be null: nobody listens) and starts the task
    // thread. False when the run was started before.
    bool Start(QObject* receiver);

    void SetPaused(bool bPaused) { m_pRun->SetPaused(bPaused); }
    bool IsPaused() const { return m_pRun->IsPaused(); }
    // Clears the running flag: every stage stops at its next check.
    void Cancel() { m_pRun->Cancel(); }
    bool IsRunning() const { return m_pRun->IsRunning(); }
    // The task thread has ended (its WM_JOIN_RUN_ENDED is on its way).
    bool HasEnded() const { return m_pRun->HasEnded(); }
    bool AllThreadsEnded() const { return m_pRun->AllThreadsEnded(); }

    // No further message reaches the receiver; a pending message box or
    // final progress update is given up.
    void Detach() { m_pRun->DetachReceiver(); }
    // Waits for the conversion, encode and task threads, up to msEach
    // milliseconds each (negative: without limit). True when all ended.
    bool Wait(int msEach) { return m_pRun->WaitForThreads(msEach); }

    // The run: its tasks, settings and counters (read by whoever shows them).
    const std::shared_ptr<CJoinRun>& Run() const { return m_pRun; }

private:
    std::shared_ptr<CJoinRun> m_pRun;
};
