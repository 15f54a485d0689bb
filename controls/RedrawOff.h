// Redrawing of a scroll view switched off for a bulk change and switched on
// again, with the contents repainted once, on every way out of the scope.
#pragma once

#include <QAbstractScrollArea>
#include <QWidget>

// Redrawing is a plain switch here, not a nesting count: the end of the scope
// switches it on whatever it was before (a load switches the file list off
// and its closing sort on again). Putting back the earlier state would also
// freeze a view whose parent had drawing off at the start: the view would
// keep its own "off" once the parent switched on again.
class RedrawOff
{
public:
    explicit RedrawOff(QAbstractScrollArea* view) : m_view(view) { m_view->setUpdatesEnabled(false); }
    ~RedrawOff()
    {
        m_view->setUpdatesEnabled(true);
        m_view->viewport()->update();
    }
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

private:
    QAbstractScrollArea* m_view;
};
