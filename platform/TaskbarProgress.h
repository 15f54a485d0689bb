// Progress on the desktop's task bar or dock: the application launcher
// entry's progress, sent as the com.canonical.Unity.LauncherEntry "Update"
// signal on the session bus (KDE Plasma, Dash to Dock, Plank and others
// listen for it). Fire and forget: nobody answers.
#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>

class QDBusConnection;

class TaskbarProgress
{
public:
    // The launcher entry's states. The signal knows no paused or
    // indeterminate state: those keep the value last shown.
    enum class State
    {
        NoProgress,    // progress hidden, urgency cleared
        Indeterminate, // the last value stays
        Normal,        // progress shown, urgency cleared
        Error,         // progress shown, the entry marked urgent
        Paused,        // the last value stays
    };

    // The application's entry.
    static QString ApplicationUri() { return QStringLiteral("application://org.example.Tarnwick.desktop"); }

    // Null when there is no session bus to send to.
    static std::unique_ptr<TaskbarProgress> Create(const QString& appUri = ApplicationUri());
    // Sends on bus, connected or not (a private bus in tests; on a bus that
    // is not connected nothing goes out, and the state is still kept).
    static std::unique_ptr<TaskbarProgress> CreateOn(const QDBusConnection& bus,
                                                     const QString& appUri = ApplicationUri());

    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    void SetProgressState(State state);
    // done out of total, sent as 0.0 .. 1.0 (clamped; a zero total is 0).
    void SetProgressValue(uint64_t done, uint64_t total);

    State CurrentState() const { return m_state; }
    double CurrentValue() const { return m_value; }

private:
    TaskbarProgress(const QDBusConnection& bus, const QString& appUri);
    // Sends the entry unless it equals the one sent last.
    void Send();

    std::unique_ptr<QDBusConnection> m_pBus;
    QString m_strAppUri;
    State m_state = State::NoProgress;
    double m_value = 0.0;
    bool m_bVisible = false;
    bool m_bUrgent = false;
    bool m_bSent = false;
    QVariantMap m_lastSent;
};

// The process's task-bar progress, or null (no session bus, or not made
// yet). Made and released by the application on the UI thread; used on the
// UI thread only.
extern TaskbarProgress* g_pTaskbarList;
