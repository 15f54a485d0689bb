// The progress window of a join: the run's figures (Done, Speed, Elapsed,
// ETA and the bar), the source and destination, a coloured log, Pause /
// Resume / Open Dir, Cancel / Finish and Clear. It owns the run (through a
// JoinRunner), starts it when it is first shown, and is the only receiver of
// the run's messages. The join's threads never touch it: they post messages.
#pragma once

#include "CResizeDlg.h"
#include "ConversionTask.h"
#include "JoinListener.h"
#include "JoinProgress.h"

#include <QBasicTimer>
#include <QElapsedTimer>

#include <memory>

class JoinRunner;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
struct CSettings;

class CConvProg : public CResizeDlg, public JoinListener
{
    Q_OBJECT

public:
    // Control identifiers (CResizeDlg::ControlIdProperty), for tests and
    // anchors.
    enum ControlId : int
    {
        IDC_LOG = 1003,
        IDC_GROUP = 1072,
        IDC_PROGRESS = 1074,
        IDC_PAUSE = 1075, // Pause / Resume / Open Dir
        IDC_DONE_LABEL = 1077,
        IDC_SPEED_LABEL = 1079,
        IDC_DONE = 1081,
        IDC_SPEED = 1083,
        IDC_ELAPSED_LABEL = 1084,
        IDC_ELAPSED = 1086,
        IDC_ETA_LABEL = 1089,
        IDC_ETA = 1091,
        IDC_SOURCE = 1092,
        IDC_DESTINATION = 1093,
        IDC_SOURCE_LABEL = 1094,
        IDC_DESTINATION_LABEL = 1095,
        IDC_CLEAR = 1096,
        IDC_CANCEL = 2, // Cancel / Finish
    };

    // The identifier the window's placement is saved under (section
    // "Position" of the profile).
    static QString PlacementId() { return QStringLiteral("{5A1C0E3F-77B2-4D19-8C4E-0F2D6B9A1E37}"); }

    // parent: the main window (the window is modal over it). The run is made
    // with a copy of settings.
    CConvProg(const CSettings& settings, QWidget* parent);
    ~CConvProg() override;

    // Before exec(): adds a task to the run; its expected total is counted
    // into the run total once. Set the output path before adding it.
    void AddTask(const CConversionTask& task);
    // Cleared by the Join command when the window never ran, so that its
    // destruction leaves the task bar alone.
    bool m_bResetTaskbar = true;

    // Appends a log row: hidden column 0 holds the kind, "#" the process-wide
    // row number ("%03d "), "Time" the local time, then the text.
    void AddLogRow(const QString& text, int kind);

    // The run, for whoever needs its state (tests, the Join command).
    JoinRunner& Runner() const { return *m_pRunner; }

    // JoinListener: the run's messages, on the UI thread.
    void OnProgress(const JoinPercents& percents) override;
    void OnLog(const QString& text, int kind) override;
    void OnDone() override;
    void OnTitle(const QString& title) override;
    void OnSource(const QString& path) override;
    void OnDestination(const QString& path) override;
    void OnStartTimer(int periodMs) override;
    void OnRunEnded() override;

    // The control with identifier id (see ControlId), or null.
    QWidget* Control(int id) const;
    // Cancel was answered Yes: the window closes once the run's threads
    // have ended (or the wait's cap has passed).
    bool IsAborting() const { return m_bAborting; }
    // The run ended with WM_JOIN_DONE.
    bool IsFinished() const { return m_bFinished; }

    // Longest wait for the run's threads after Cancel, and how often it
    // looks.
    static constexpr int kAbortWaitMs = 3000;
    static constexpr int kAbortPollMs = 20;

protected:
    void OnClose() override;
    void showEvent(QShowEvent* event) override;
    void customEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void BuildControls();
    void AnchorControls();
    void StartRun();
    // The run is under way: not finished, not failed, not being cancelled.
    bool IsJoining() const;
    void OnPauseButton();
    void OnCancelButton();
    void AbortRun();
    void OpenOutputFolder();
    // Detaches the run, saves the placement and ends the dialog.
    void CloseWindow();
    void SetPausedCaption(bool bPaused);

    std::unique_ptr<JoinRunner> m_pRunner;
    ProgressDisplay m_display;

    QProgressBar* m_pProgress = nullptr;
    QLabel* m_pDone = nullptr;
    QLabel* m_pSpeed = nullptr;
    QLabel* m_pElapsed = nullptr;
    QLabel* m_pEta = nullptr;
    QLabel* m_pSource = nullptr;
    QLabel* m_pDestination = nullptr;
    QTreeWidget* m_pLog = nullptr;
    QPushButton* m_pClear = nullptr;
    QPushButton* m_pPause = nullptr;
    QPushButton* m_pCancel = nullptr;

    QBasicTimer m_logTimer;   // timer 1: the Description column follows its contents
    QBasicTimer m_abortTimer; // polls the run's threads after Cancel
    QElapsedTimer m_abortClock;

    bool m_bStarted = false;  // the run was started (first show)
    bool m_bFinished = false; // WM_JOIN_DONE arrived
    bool m_bAborting = false; // Cancel answered Yes; closing
    bool m_bAsking = false;   // "Do You Want to Cancel?" is open
    bool m_bClosed = false;
};
