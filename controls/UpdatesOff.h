// Drawing of a widget switched off for the life of a scope, for bulk changes
// that should repaint once at the end.
#pragma once

#include <QWidget>

// What is restored is the widget's own setting: updatesEnabled() is also false
// while only a parent has drawing off, and restoring that would leave the
// widget off for good once the parent draws again.
class UpdatesOff
{
public:
    explicit UpdatesOff(QWidget* widget)
        : m_widget(widget), m_bWasOn(!widget->testAttribute(Qt::WA_ForceUpdatesDisabled))
    {
        m_widget->setUpdatesEnabled(false);
    }
    ~UpdatesOff() { m_widget->setUpdatesEnabled(m_bWasOn); }
    UpdatesOff(const UpdatesOff&) = delete;
    UpdatesOff& operator=(const UpdatesOff&) = delete;

private:
    QWidget* m_widget;
    bool m_bWasOn;
};
