// The encode stage: interleaved 32-bit values from the task's input ring to
// floats, through lame_enc.so, into the output file; it keeps the progress
// counters and honours Pause. The steps are in EncodeSession.
#include "ConversionTask.h"
#include "EncodeSession.h"
#include "JoinRun.h"

int CConversionTask::Encode(CJoinRun& run)
{
    EncodeSession session(*this, run);
    if (!session.Open() || !session.Feed()) {
        return 0;
    }
    // A failed flush is logged and stops the run; the stream had started.
    session.Finish();
    return 1;
}

void CJoinRun::EncodeThreadProc(std::shared_ptr<CJoinRun> run, std::shared_ptr<CConversionTask> task)
{
    task->m_bEncoderBusy.store(1, std::memory_order_release);
    if (task->m_nOutputFormat == kOutputFormatMp3) {
        try {
            task->Encode(*run);
        } catch (...) {
            run->StopRun();
            run->Log(QStringLiteral("An error occurred while encoding ") + task->m_strOutputPath, LOG_ERROR);
        }
    }
    task->m_bEncoderBusy.store(0, std::memory_order_release);
}
