// The main window's status bar and its three panes.
#include "MainStatusBar.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

namespace {

// One pane: a label that draws a thin sunken frame in the palette's shades
// and its text on one line, elided on the right when it does not fit. Being
// a QLabel, it reports its text to accessibility tools.
class StatusPane : public QLabel
{
public:
    explicit StatusPane(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // A gap of two pixels separates a pane from the next one.
        const QRect frame = rect().adjusted(0, 2, -kGap, 0);
        qDrawShadePanel(&painter, frame, palette(), true, 1);
        const QRect textRect = frame.adjusted(kPadding, 1, -kPadding, -1);
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width());
        style()->drawItemText(&painter, textRect, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine,
                              palette(), isEnabled(), shown, QPalette::WindowText);
    }

private:
    static constexpr int kGap = 2;
    static constexpr int kPadding = 4;
};

} // namespace

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent)
{
    // The resizable dialog draws the one size grip of the window.
    setSizeGripEnabled(false);
    setFixedHeight(kHeight);
    for (QLabel*& pane : m_aPanes) {
        pane = new StatusPane(this);
    }
    LayoutPanes();
}

void MainStatusBar::SetPaneText(int nPane, const QString& text)
{
    if (nPane < 0 || nPane >= kPaneCount) {
        return;
    }
    QLabel* pane = m_aPanes[size_t(nPane)];
    pane->setText(text);
    if (nPane == 0) {
        pane->setToolTip(text);
    }
    pane->update();
}

QString MainStatusBar::PaneText(int nPane) const
{
    return nPane >= 0 && nPane < kPaneCount ? m_aPanes[size_t(nPane)]->text() : QString();
}

void MainStatusBar::SetPaneToolTip(int nPane, const QString& text)
{
    if (nPane >= 0 && nPane < kPaneCount) {
        m_aPanes[size_t(nPane)]->setToolTip(text);
    }
}

QString MainStatusBar::PaneToolTip(int nPane) const
{
    return nPane >= 0 && nPane < kPaneCount ? m_aPanes[size_t(nPane)]->toolTip() : QString();
}

QRect MainStatusBar::PaneRect(int nPane) const
{
    return nPane >= 0 && nPane < kPaneCount ? m_aPanes[size_t(nPane)]->geometry() : QRect();
}

void MainStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    LayoutPanes();
}

void MainStatusBar::changeEvent(QEvent* event)
{
    QStatusBar::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        LayoutPanes();
    }
}

// Panes end at a quarter and a half of the width (truncated), the third
// takes the rest; mirrored in a right-to-left layout.
void MainStatusBar::LayoutPanes()
{
    const int w = width();
    const int h = height();
    const std::array<int, kPaneCount + 1> edges{0, w / 4, w / 2, w};
    for (size_t i = 0; i < m_aPanes.size(); ++i) {
        const QRect logical(edges[i], 0, edges[i + 1] - edges[i], h);
        m_aPanes[i]->setGeometry(QStyle::visualRect(layoutDirection(), rect(), logical));
    }
}
