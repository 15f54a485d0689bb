// The launcher entry's progress: every change sends the whole entry
// (progress, progress-visible, urgent) as one Update signal, and an entry
// equal to the one last sent is not sent again, so the ten updates a second
// of a join cost nothing while the shown percentage stands still.
#include "TaskbarProgress.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariant>

#include <algorithm>

TaskbarProgress* g_pTaskbarList = nullptr;

namespace {

// Docks listen by interface and member; the path only has to be valid.
const QString kObjectPath = QStringLiteral("/org/example/Tarnwick/LauncherEntry");
const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
const QString kMember = QStringLiteral("Update");

// Bounds the wait at release for the bus to take the last signal.
constexpr int kFlushTimeoutMs = 1000;

} // namespace

std::unique_ptr<TaskbarProgress> TaskbarProgress::Create(const QString& appUri)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return nullptr;
    return CreateOn(bus, appUri);
}

std::unique_ptr<TaskbarProgress> TaskbarProgress::CreateOn(const QDBusConnection& bus, const QString& appUri)
{
    return std::unique_ptr<TaskbarProgress>(new TaskbarProgress(bus, appUri));
}

TaskbarProgress::TaskbarProgress(const QDBusConnection& bus, const QString& appUri)
    : m_pBus(std::make_unique<QDBusConnection>(bus)), m_strAppUri(appUri)
{
}

TaskbarProgress::~TaskbarProgress()
{
    // Released after the application object (a static owner): the bus
    // connection is gone with it.
    if (!QCoreApplication::instance())
        return;
    const bool shown = m_bVisible || m_bUrgent;
    SetProgressState(State::NoProgress);
    if (!shown)
        return;
    // The process may end right after this (the window's close ends it at
    // once): a reply from the bus means the signal before it has gone out.
    if (m_pBus->isConnected())
        m_pBus->call(QDBusMessage::createMethodCall(
                         QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                         QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
                     QDBus::Block, kFlushTimeoutMs);
}

void TaskbarProgress::SetProgressState(State state)
{
    m_state = state;
    switch (state) {
    case State::NoProgress:
        // A later run starts from nothing, not from the last run's value.
        m_value = 0.0;
        m_bVisible = false;
        m_bUrgent = false;
        break;
    case State::Normal:
        m_bVisible = true;
        m_bUrgent = false;
        break;
    case State::Error:
        m_bUrgent = true;
        break;
    case State::Indeterminate:
    case State::Paused:
        // The entry has no such states: what it shows stays.
        return;
    }
    Send();
}

void TaskbarProgress::SetProgressValue(uint64_t done, uint64_t total)
{
    m_value = total == 0 ? 0.0 : std::clamp(double(done) / double(total), 0.0, 1.0);
    m_bVisible = true;
    if (m_state == State::NoProgress || m_state == State::Indeterminate)
        m_state = State::Normal;
    Send();
}

void TaskbarProgress::Send()
{
    const QVariantMap entry{{QStringLiteral("progress"), m_value},
                            {QStringLiteral("progress-visible"), m_bVisible},
                            {QStringLiteral("urgent"), m_bUrgent}};
    if (m_bSent && entry == m_lastSent)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, kInterface, kMember);
    signal << m_strAppUri << entry;
    if (m_pBus->send(signal)) {
        m_lastSent = entry;
        m_bSent = true;
    }
}
