// The main window's status bar: three text panes at fixed fractions of its
// width.
#pragma once

#include <QStatusBar>
#include <array>

class QLabel;

// The main window's status bar: 25 pixels high, three panes ending at a
// quarter and a half of its width, the third taking the rest; pane 0's text
// is also its tooltip; no size grip of its own (the resizable dialog draws
// one). Texts too long for their pane are elided on the right. The panes are
// laid out by the bar itself, not by QStatusBar's item layout, so
// showMessage() is not used on this bar.
class MainStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    static constexpr int kHeight = 25;
    static constexpr int kPaneCount = 3;

    explicit MainStatusBar(QWidget* parent = nullptr);

    // Panes 0..2; pane 0 also takes the text as its tooltip. Other pane
    // numbers are ignored.
    void SetPaneText(int nPane, const QString& text);
    QString PaneText(int nPane) const;
    QString PaneToolTip(int nPane) const;
    // Sets a pane's tooltip apart from its text; other numbers are ignored.
    void SetPaneToolTip(int nPane, const QString& text);
    // The pane's rectangle in the bar's coordinates; empty for other numbers.
    QRect PaneRect(int nPane) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void LayoutPanes();

    std::array<QLabel*, kPaneCount> m_aPanes{};
};
