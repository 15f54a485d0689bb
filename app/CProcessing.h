// The processing dialog shown while the list is being filled: what is being
// scanned or read, a busy bar and Cancel.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

// One instance lives as long as the main window, its parent; it is modeless
// and hidden between runs. The window arms it when a run starts (it shows
// itself only when the run outlasts the delay, so short runs show nothing),
// or shows it at once for a drop, and disarms it when the run ends.
class CProcessing : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kShowDelayMs = 500;

    explicit CProcessing(QWidget* parent = nullptr);

    // The line under the caption: "Scanning  " or "Reading  " plus a path, or
    // empty. Long paths are shortened in the middle; Title() keeps them whole.
    void SetTitle(const QString& title);
    QString Title() const { return m_strTitle; }

    // Starts the delay after which the dialog shows itself; a running delay
    // starts again.
    void Arm(int ms = kShowDelayMs);
    // Shows the dialog without waiting for the delay.
    void ShowNow();
    // Ends the delay and hides the dialog; a delay stopped here never shows it.
    void Disarm();
    bool IsArmed() const { return m_timer.isActive(); }

    // While a run is active, Cancel, the close box and Esc ask it to stop
    // (once per run); otherwise they do nothing. Activating re-enables Cancel.
    void SetActive(bool active);
    bool IsActive() const { return m_bActive; }

public slots:
    // Esc: never hides the dialog while a run goes on, so the load never
    // continues unseen; it asks the run to stop instead.
    void reject() override;

signals:
    // The user asked the running load to stop.
    void CancelRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnCancelLoading();
    void OnTimer();
    void ShowElidedTitle();

    QTimer m_timer;
    QLabel* m_wndTitle = nullptr;
    QProgressBar* m_wndProgress = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QString m_strTitle;
    bool m_bActive = false;
    bool m_bCancelSent = false;
};
