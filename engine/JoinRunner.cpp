// The owner of one join run.
#include "JoinRunner.h"

JoinRunner::JoinRunner(const CSettings& settings) : m_pRun(std::make_shared<CJoinRun>(settings)) {}

JoinRunner::~JoinRunner()
{
    // Cancel comes before detaching, so every stage stops at its next check. Threads still holding
    // the shared run keep it alive; nothing waits here.
    m_pRun->Cancel();
    m_pRun->DetachReceiver();
}

void JoinRunner::AddTask(const CConversionTask& task)
{
    m_pRun->AddTask(task);
}

bool JoinRunner::Start(QObject* receiver)
{
    if (m_pRun->HasStarted()) {
        return false;
    }
    m_pRun->SetReceiver(receiver);
    return m_pRun->Start();
}
