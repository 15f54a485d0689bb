// The application's own messages as Qt events: one event type per message
// number, an owned payload, posting, and a blocking send from another thread.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <functional>
#include <memory>
#include <utility>

// Messages to the main window that the window layer will send: a new row
// for a found file, and a drop of files. The join messages live with the
// engine (JoinEvents.h), the list's with the file list (ReportMessages.h).
// WM_APPEND_ROW shares 1125 with WM_JOIN_LOG; the receiver tells them apart.
enum AppMessage : int
{
    WM_APPEND_ROW = 1125,
    WM_FILES_DROPPED = 1126,
};

inline QEvent::Type AppEventType(int message)
{
    return static_cast<QEvent::Type>(message);
}

// An application message with two plain parameters and an optional owned
// payload of type T. The payload dies with the event, so a receiver that
// ignores the message still frees it.
class AppEvent : public QEvent
{
public:
    AppEvent(int message, qintptr wParam = 0, qintptr lParam = 0)
        : QEvent(AppEventType(message)), m_wParam(wParam), m_lParam(lParam)
    {
    }
    int Message() const { return static_cast<int>(type()); }
    qintptr WParam() const { return m_wParam; }
    qintptr LParam() const { return m_lParam; }

private:
    qintptr m_wParam;
    qintptr m_lParam;
};

template <typename T> class PayloadEvent : public AppEvent
{
public:
    PayloadEvent(int message, T payload, qintptr wParam = 0, qintptr lParam = 0)
        : AppEvent(message, wParam, lParam), m_payload(std::move(payload))
    {
    }
    T& Payload() { return m_payload; }
    const T& Payload() const { return m_payload; }

private:
    T m_payload;
};

// Posts the event to receiver's thread; the event queue owns it. A null
// receiver drops the event.
void PostAppEvent(QObject* receiver, AppEvent* event);

// Runs request on receiver's thread and waits for it. Returns true when it
// ran. The wait ends without effect (false) when shouldAbort() turns true
// (first asked once the request is queued, then every few milliseconds), when the receiver is destroyed, or
// when the request is dropped undelivered; a request whose sender gave up never runs later. Once the request
// has started, the sender waits for its end and gets true. Called on the receiver's own thread, the request
// runs at once. The receiver's thread must run an event loop, or shouldAbort must end the wait.
bool SendBlocking(QObject* receiver, std::function<void()> request, std::function<bool()> shouldAbort = {});
