// Drawing of a widget switched off for the life of a scope, for bulk changes
// that should repaint once at the end.
#pragma once

#include <QWidget>

class UpdatesOff
{
public:
    explicit UpdatesOff(QWidget* widget) : m_widget(widget), m_bWasOn(widget->updatesEnabled())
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
