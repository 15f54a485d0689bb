// The progress window of a join: the run's figures (Done, Speed, Elapsed,
// ETA and the bar), the source and destination, a coloured log, Pause /
// Resume / Open Dir, Cancel / Finish and Clear. It owns the run (through a
// JoinRunner), starts it when it is first shown, and is the only receiver of
// the run's messages. The join's threads never touch it: they post messages.
#pragma once

#include "CResizeDlg.h"
#include "ConversionTask.h"
#include "JoinListener.h"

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

private:
    std::unique_ptr<JoinRunner> m_pRunner;
};
