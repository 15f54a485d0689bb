// Printing a join run's messages on the terminal.
#include "JoinConsole.h"

#include "JoinEvents.h"
#include "JoinProgress.h"
#include "JoinRun.h"
#include "TickCount.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

void PrintKindLine(const QString& text, int kind)
{
    static const char* const kPrefixes[] = {"info: ", "warning: ", "error: "};
    // Kinds outside LOG_INFO to LOG_ERROR are printed with no prefix.
    const char* prefix = kind >= LOG_INFO && kind <= LOG_ERROR ? kPrefixes[kind] : "";
    std::fprintf(stderr, "%s%s\n", prefix, text.toUtf8().constData());
    std::fflush(stderr);
}

JoinConsole::JoinConsole(bool quiet, const CJoinRun& run, QObject* parent)
    : QObject(parent), m_run(run), m_bQuiet(quiet), m_bTerminal(::isatty(STDERR_FILENO) != 0),
      m_dwStart(GetTickCount())
{
}

void JoinConsole::customEvent(QEvent* event)
{
    DispatchJoinEvent(event, *this);
}

void JoinConsole::OnRunEnded()
{
    EndProgressLine();
    // The exit status is 0 only if OnDone arrived before the run ended, and 1 otherwise.
    QCoreApplication::exit(m_bDone ? 0 : 1);
}

void JoinConsole::OnLog(const QString& text, int kind)
{
    if (m_bQuiet && kind == LOG_INFO) {
        return;
    }
    // An open progress line is ended first, so the log line starts on a line of its own.
    EndProgressLine();
    PrintKindLine(text, kind);
}

void JoinConsole::OnProgress(const JoinPercents& percents)
{
    // Without a terminal the carriage-return redraws would pile up as text, so no progress is
    // printed.
    if (m_bQuiet || !m_bTerminal) {
        return;
    }
    const float percent = ClampPercent(percents.fRun);
    const double elapsed = TickSeconds(GetTickCount(), m_dwStart);
    // For example, 25 % done after 10 s gives (100 − 25) × 10 / 25 = 30 s left; at 0 % the ETA
    // shows 0.
    const double eta = percent > 0 ? (100.0 - percent) * elapsed / percent : 0.0;
    const double audio = m_run.m_fRunSeconds.load(std::memory_order_acquire);
    const QString line =
        QStringLiteral("\r%1  elapsed %2  ETA %3  speed%4")
            .arg(DoneText(percent), ClockText(elapsed), ClockText(eta), SpeedText(SpeedOf(audio, elapsed)));
    // The carriage return goes back to the start of the line and ESC [K clears what is left, so a
    // shorter line leaves no old characters behind.
    std::fprintf(stderr, "%s\033[K", line.toUtf8().constData());
    std::fflush(stderr);
    m_bProgressShown = true;
}

void JoinConsole::EndProgressLine()
{
    if (m_bProgressShown) {
        std::fputs("\n", stderr);
        m_bProgressShown = false;
    }
}
