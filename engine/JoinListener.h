// Receiving the messages of a join: one call per message, and the function
// that turns a received event into that call. The command line's console,
// the progress window and the engine tests all receive a run this way.
#pragma once

#include "JoinEvents.h"

#include <QString>

class QEvent;

// What a run tells the object that shows it. Every call comes on the
// receiver's thread; the defaults ignore the message.
class JoinListener
{
public:
    virtual ~JoinListener() = default;

    // WM_JOIN_PROGRESS: task and run percentages (not clamped).
    virtual void OnProgress(const JoinPercents& percents) { (void)percents; }
    // WM_JOIN_LOG: one log line and its JoinLogKind.
    virtual void OnLog(const QString& text, int kind)
    {
        (void)text;
        (void)kind;
    }
    // WM_JOIN_DONE: the last task has been joined.
    virtual void OnDone() {}
    // WM_JOIN_SET_TITLE: the window title ("Joining 2/3").
    virtual void OnTitle(const QString& title) { (void)title; }
    // WM_JOIN_SET_SOURCE: the file being joined.
    virtual void OnSource(const QString& path) { (void)path; }
    // WM_JOIN_SET_DESTINATION: the output path of the current task.
    virtual void OnDestination(const QString& path) { (void)path; }
    // WM_JOIN_START_TIMER: the run has begun; a periodic timer of periodMs.
    virtual void OnStartTimer(int periodMs) { (void)periodMs; }
    // WM_JOIN_RUN_ENDED: the task thread has ended, with or without success.
    virtual void OnRunEnded() {}
};

// Calls the listener's function for a join message. False, without a call,
// for any other event (which the caller then handles itself).
bool DispatchJoinEvent(QEvent* event, JoinListener& listener);
