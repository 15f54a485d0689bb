// Turning a received join event into the listener's call for it.
#include "JoinListener.h"

bool DispatchJoinEvent(QEvent* event, JoinListener& listener)
{
    // Checked casts: 1125 is also WM_APPEND_ROW, and an event of a join
    // number without the join's payload is not a join message.
    const auto* plain = dynamic_cast<const AppEvent*>(event);
    if (!plain) {
        return false;
    }
    const auto* text = dynamic_cast<const JoinTextEvent*>(event);
    switch (plain->Message()) {
    case WM_JOIN_PROGRESS:
        if (const auto* progress = dynamic_cast<const JoinProgressEvent*>(event)) {
            listener.OnProgress(progress->Payload());
            return true;
        }
        return false;
    case WM_JOIN_LOG:
        if (text) {
            listener.OnLog(text->Payload(), static_cast<int>(text->WParam()));
        }
        return text != nullptr;
    case WM_JOIN_SET_TITLE:
        if (text) {
            listener.OnTitle(text->Payload());
        }
        return text != nullptr;
    case WM_JOIN_SET_SOURCE:
        if (text) {
            listener.OnSource(text->Payload());
        }
        return text != nullptr;
    case WM_JOIN_SET_DESTINATION:
        if (text) {
            listener.OnDestination(text->Payload());
        }
        return text != nullptr;
    case WM_JOIN_DONE:
        listener.OnDone();
        return true;
    case WM_JOIN_START_TIMER:
        listener.OnStartTimer(static_cast<int>(plain->WParam()));
        return true;
    case WM_JOIN_RUN_ENDED:
        listener.OnRunEnded();
        return true;
    default:
        return false;
    }
}
