// The progress window of a join: builds its controls in dialog units,
// starts the run when first shown, shows the run's messages, and handles
// Pause / Resume / Open Dir, Cancel / Finish and Clear.
#include "CConvProg.h"

#include "DesktopShell.h"
#include "JoinEvents.h"
#include "JoinRun.h"
#include "JoinRunner.h"
#include "MessageBox.h"
#include "Settings.h"
#include "TaskbarProgress.h"
#include "TickCount.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTime>
#include <QTimerEvent>
#include <QTreeWidget>

#include <algorithm>

namespace {

constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

// The client area, in dialog units.
constexpr int kDialogWidthDlu = 367;
constexpr int kDialogHeightDlu = 215;

// Log list columns.
constexpr int kColKind = 0;
constexpr int kColNumber = 1;
constexpr int kColTime = 2;
constexpr int kColText = 3;

// The log's rows as they are drawn: two backgrounds by row, a text colour by
// kind.
const QColor kEvenRow(255, 255, 255);
const QColor kOddRow(243, 245, 252);
const QColor kKindColours[] = {QColor(0, 0, 255), QColor(153, 0, 0), QColor(255, 0, 0)};

// The log's row numbers go on across Clear and across windows.
int& LogRowCounter()
{
    static int counter = 0;
    return counter;
}

// Converts dialog units of the window's font to pixels, as the dialog
// manager does: a horizontal unit is a quarter of the average character
// width, a vertical unit an eighth of the character height.
class DialogUnits
{
public:
    explicit DialogUnits(const QFontMetrics& metrics)
    {
        const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        m_cx = (metrics.horizontalAdvance(alphabet) + 26) / 52;
        m_cy = metrics.height();
    }
    int X(int dlu) const { return (dlu * m_cx + 2) / 4; }
    int Y(int dlu) const { return (dlu * m_cy + 4) / 8; }
    QRect Rect(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }

private:
    int m_cx = 6;
    int m_cy = 13;
};

// Gives a control at least the size its text needs, growing away from the
// side its text is aligned to (and evenly in height).
QRect FitToHint(QRect rc, const QSize& hint, Qt::Alignment alignment)
{
    if (hint.width() > rc.width()) {
        const int extra = hint.width() - rc.width();
        if (alignment & Qt::AlignRight)
            rc.setLeft(rc.left() - extra);
        else if (alignment & Qt::AlignHCenter)
            rc.adjust(-extra / 2, 0, extra - extra / 2, 0);
        else
            rc.setRight(rc.right() + extra);
    }
    if (hint.height() > rc.height()) {
        const int extra = hint.height() - rc.height();
        rc.adjust(0, -extra / 2, 0, extra - extra / 2);
    }
    return rc;
}

} // namespace

CConvProg::CConvProg(const CSettings& settings, QWidget* parent)
    : CResizeDlg(parent, kWindowFlags), m_pRunner(std::make_unique<JoinRunner>(settings))
{
    setObjectName(QStringLiteral("CConvProg"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/org.example.Tarnwick.svg")));
    setWindowTitle(QString());
    setModal(true);

    BuildControls();
    AnchorControls();

    // The placement stored by the last window, if any; otherwise the
    // default size stays.
    m_placement.LoadPlacement(this, PlacementId());
}

CConvProg::~CConvProg()
{
    m_pRunner->Detach();
    if (isVisible() && !m_bClosed)
        m_placement.SavePlacement(this, PlacementId());
    if (m_bResetTaskbar && g_pTaskbarList)
        g_pTaskbarList->SetProgressState(TaskbarProgress::State::NoProgress);
}

void CConvProg::BuildControls()
{
    const DialogUnits dlu(fontMetrics());
    resize(dlu.X(kDialogWidthDlu), dlu.Y(kDialogHeightDlu));

    auto place = [&](QWidget* control, int id, const QRect& rc, Qt::Alignment alignment = Qt::AlignLeft) {
        SetControlId(control, id);
        control->setGeometry(FitToHint(rc, control->sizeHint(), alignment));
    };
    auto label = [&](int id, const QString& text, const QRect& rc, Qt::Alignment alignment) {
        auto* control = new QLabel(text, this);
        control->setTextFormat(Qt::PlainText);
        control->setAlignment(alignment | Qt::AlignVCenter);
        place(control, id, rc, alignment);
        return control;
    };

    auto* group = new QGroupBox(QStringLiteral("Progress"), this);
    place(group, IDC_GROUP, dlu.Rect(7, 1, 354, 48));

    m_pProgress = new QProgressBar(this);
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
    SetControlId(m_pProgress, IDC_PROGRESS);
    m_pProgress->setGeometry(dlu.Rect(13, 17, 339, 10));

    label(IDC_DONE_LABEL, QStringLiteral("Done:"), dlu.Rect(24, 33, 20, 10), Qt::AlignLeft);
    m_pDone = label(IDC_DONE, QStringLiteral("0.00%"), dlu.Rect(48, 33, 30, 10), Qt::AlignRight);
    label(IDC_SPEED_LABEL, QStringLiteral("Speed:"), dlu.Rect(106, 33, 26, 10), Qt::AlignLeft);
    m_pSpeed = label(IDC_SPEED, QStringLiteral("0.00x"), dlu.Rect(134, 33, 27, 10), Qt::AlignRight);
    label(IDC_ELAPSED_LABEL, QStringLiteral("Elapsed:"), dlu.Rect(191, 33, 28, 10), Qt::AlignLeft);
    m_pElapsed = label(IDC_ELAPSED, QStringLiteral("00:00:00"), dlu.Rect(222, 33, 33, 10), Qt::AlignRight);
    label(IDC_ETA_LABEL, QStringLiteral("ETA:"), dlu.Rect(283, 33, 17, 10), Qt::AlignLeft);
    m_pEta = label(IDC_ETA, QStringLiteral("00:00:00"), dlu.Rect(302, 33, 33, 10), Qt::AlignRight);

    label(IDC_SOURCE_LABEL, QStringLiteral("Source:"), dlu.Rect(9, 54, 34, 10), Qt::AlignLeft);
    m_pSource = label(IDC_SOURCE, QString(), dlu.Rect(62, 54, 298, 10), Qt::AlignLeft);
    label(IDC_DESTINATION_LABEL, QStringLiteral("Destination:"), dlu.Rect(9, 71, 43, 10), Qt::AlignLeft);
    m_pDestination = label(IDC_DESTINATION, QString(), dlu.Rect(62, 71, 298, 10), Qt::AlignLeft);
    // A long path is cut at the window's edge, never widens anything.
    m_pSource->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_pDestination->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_pLog = new QTreeWidget(this);
    SetControlId(m_pLog, IDC_LOG);
    m_pLog->setGeometry(dlu.Rect(3, 88, 362, 105));
    m_pLog->setRootIsDecorated(false);
    m_pLog->setUniformRowHeights(true);
    m_pLog->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pLog->setAllColumnsShowFocus(true);
    m_pLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pLog->setColumnCount(4);
    m_pLog->setHeaderLabels(
        {QString(), QStringLiteral("#"), QStringLiteral("Time"), QStringLiteral("Description")});
    m_pLog->headerItem()->setTextAlignment(kColNumber, Qt::AlignCenter);
    m_pLog->headerItem()->setTextAlignment(kColTime, Qt::AlignCenter);
    QHeaderView* header = m_pLog->header();
    header->setSectionsClickable(false);
    header->setSectionsMovable(true);
    // The Description column fills the list, so every row shows its colour
    // across the whole width.
    header->setStretchLastSection(true);
    header->setSectionHidden(kColKind, true);
    const QFontMetrics metrics = m_pLog->fontMetrics();
    m_pLog->setColumnWidth(kColNumber, std::max(55, metrics.horizontalAdvance(QStringLiteral("0000 ")) + 16));
    m_pLog->setColumnWidth(kColTime,
                           std::max(63, metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 16));
    m_pLog->setColumnWidth(kColText, 500);
    // The rows' fixed colours are drawn on a light list under any theme.
    QPalette palette = m_pLog->palette();
    palette.setColor(QPalette::Base, kEvenRow);
    palette.setColor(QPalette::AlternateBase, kOddRow);
    palette.setColor(QPalette::Text, Qt::black);
    m_pLog->setPalette(palette);

    // Pause and Cancel change their captions later: they are as wide as the
    // wider of their captions.
    auto button = [&](int id, const QString& text, const QString& later, const QRect& rc) {
        auto* control = new QPushButton(later, this);
        control->setAutoDefault(false);
        const QSize laterHint = control->sizeHint();
        control->setText(text);
        SetControlId(control, id);
        control->setGeometry(FitToHint(rc, control->sizeHint().expandedTo(laterHint), Qt::AlignHCenter));
        return control;
    };
    m_pClear = button(IDC_CLEAR, QStringLiteral("Clear"), QStringLiteral("Clear"), dlu.Rect(75, 199, 48, 13));
    m_pPause =
        button(IDC_PAUSE, QStringLiteral("Pause"), QStringLiteral("Open Dir"), dlu.Rect(159, 199, 48, 13));
    m_pCancel =
        button(IDC_CANCEL, QStringLiteral("Cancel"), QStringLiteral("Finish"), dlu.Rect(243, 199, 48, 13));

    connect(m_pClear, &QPushButton::clicked, m_pLog, &QTreeWidget::clear);
    connect(m_pPause, &QPushButton::clicked, this, &CConvProg::OnPauseButton);
    connect(m_pCancel, &QPushButton::clicked, this, &CConvProg::OnCancelButton);
}

void CConvProg::AnchorControls()
{
    InitResizing();
    for (int id : {IDC_GROUP, IDC_PROGRESS})
        AddAnchor(id, ANCHOR_STRETCH, ANCHOR_STRETCH, ANCHOR_NONE, ANCHOR_NONE, 0, -1, -1, -1, -1);
    for (int id : {IDC_CLEAR, IDC_PAUSE, IDC_CANCEL})
        AddAnchor(id, ANCHOR_CENTER, ANCHOR_CENTER, ANCHOR_MOVE, ANCHOR_MOVE, 0, 1, -1, -1, -1);
    for (int id : {IDC_DONE_LABEL, IDC_SPEED_LABEL, IDC_ELAPSED_LABEL, IDC_ETA_LABEL, IDC_DONE, IDC_SPEED,
                   IDC_ELAPSED, IDC_ETA})
        AddAnchor(id, ANCHOR_CENTER, ANCHOR_CENTER, ANCHOR_NONE, ANCHOR_NONE, 0, 1, -1, -1, -1);
    for (int id : {IDC_SOURCE, IDC_DESTINATION})
        AddAnchor(id, ANCHOR_STRETCH, ANCHOR_STRETCH, ANCHOR_NONE, ANCHOR_NONE, 0, 1, -1, -1, -1);
    AddAnchor(IDC_LOG, ANCHOR_STRETCH, ANCHOR_STRETCH, ANCHOR_STRETCH, ANCHOR_STRETCH, 0, 1, -1, -1, -1);
}

QWidget* CConvProg::Control(int id) const
{
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children) {
        const QVariant value = child->property(ControlIdProperty());
        if (value.isValid() && value.toInt() == id && child->window() == this)
            return child;
    }
    return nullptr;
}

void CConvProg::AddTask(const CConversionTask& task)
{
    m_pRunner->AddTask(task);
}

void CConvProg::AddLogRow(const QString& text, int kind)
{
    const int row = m_pLog->topLevelItemCount();
    const QTime now = QTime::currentTime();
    auto* item = new QTreeWidgetItem;
    item->setData(kColKind, Qt::UserRole, kind);
    item->setText(kColNumber, QString::asprintf("%03d ", ++LogRowCounter()));
    item->setText(kColTime, QString::asprintf("%02d:%02d:%02d", now.hour(), now.minute(), now.second()));
    item->setText(kColText, text);
    item->setTextAlignment(kColNumber, Qt::AlignCenter);
    item->setTextAlignment(kColTime, Qt::AlignCenter);
    const QColor& background = row % 2 == 0 ? kEvenRow : kOddRow;
    const bool bKnownKind = kind >= LOG_INFO && kind <= LOG_ERROR;
    for (int column = 0; column < m_pLog->columnCount(); ++column) {
        item->setBackground(column, background);
        if (bKnownKind)
            item->setForeground(column, kKindColours[kind]);
    }
    m_pLog->addTopLevelItem(item);
    m_pLog->scrollToItem(item);
}

void CConvProg::showEvent(QShowEvent* event)
{
    CResizeDlg::showEvent(event);
    if (!m_bStarted) {
        m_bStarted = true;
        StartRun();
    }
}

void CConvProg::StartRun()
{
    if (g_pTaskbarList)
        g_pTaskbarList->SetProgressState(TaskbarProgress::State::Normal);
    // Shown once the run is under way: the figures start at zero.
    QCoreApplication::postEvent(this, new JoinProgressEvent(WM_JOIN_PROGRESS, JoinPercents{}));
    m_pRunner->Start(this);
}

bool CConvProg::IsJoining() const
{
    return m_bStarted && !m_bFinished && !m_bAborting && m_pRunner->IsRunning();
}

void CConvProg::customEvent(QEvent* event)
{
    if (!DispatchJoinEvent(event, *this))
        CResizeDlg::customEvent(event);
}

void CConvProg::OnProgress(const JoinPercents& percents)
{
    const CJoinRun& run = *m_pRunner->Run();
    ProgressClock clock;
    clock.dwNow = GetTickCount();
    clock.dwRunStart = run.m_dwRunStart.load(std::memory_order_acquire);
    clock.dwTaskStart = run.m_dwTaskStart.load(std::memory_order_acquire);
    clock.fRunSeconds = run.m_fRunSeconds.load(std::memory_order_acquire);
    const ProgressView view = m_display.Apply(percents.fTask, percents.fRun, IsJoining(), clock);
    if (!view.bShown)
        return;
    m_pDone->setText(view.strDone);
    m_pProgress->setValue(view.nBar);
    if (!view.bTimes)
        return;
    m_pElapsed->setText(view.strElapsed);
    if (view.bEta)
        m_pEta->setText(view.strEta);
    m_pSpeed->setText(view.strSpeed);
    if (g_pTaskbarList)
        g_pTaskbarList->SetProgressValue(uint64_t(view.nBar), 100);
}

void CConvProg::OnLog(const QString& text, int kind)
{
    AddLogRow(text, kind);
    if (kind > LOG_INFO && g_pTaskbarList)
        g_pTaskbarList->SetProgressState(TaskbarProgress::State::Error);
}

void CConvProg::OnDone()
{
    // A run being cancelled is closing; its late end changes nothing.
    if (m_bAborting || m_bFinished)
        return;
    m_bFinished = true;
    // The run is over: its flag is cleared as a stop would (the threads are
    // past every check of it).
    m_pRunner->Cancel();
    m_pDone->setText(DoneText(100.0f));
    m_pProgress->setValue(100);
    m_pEta->setText(ClockText(0));
    // The run's final Elapsed and Speed: a join shorter than the periodic
    // refresh would otherwise end showing none.
    const CJoinRun& run = *m_pRunner->Run();
    const double seconds = TickSeconds(GetTickCount(), run.m_dwRunStart.load(std::memory_order_acquire));
    m_pElapsed->setText(ClockText(seconds));
    m_pSpeed->setText(SpeedText(SpeedOf(run.m_fRunSeconds.load(std::memory_order_acquire), seconds)));
    m_pPause->setEnabled(true);
    m_pPause->setText(QStringLiteral("Open Dir"));
    m_pCancel->setText(QStringLiteral("Finish"));
    setWindowTitle(QStringLiteral("Finished Joining"));
    AddLogRow(QStringLiteral("Finished joining, all done ^_^"), LOG_INFO);
    if (g_pTaskbarList)
        g_pTaskbarList->SetProgressValue(100, 100);
}

void CConvProg::OnTitle(const QString& title)
{
    if (!m_bAborting && !m_bFinished)
        setWindowTitle(title);
}

void CConvProg::OnSource(const QString& path)
{
    m_pSource->setText(path);
    m_pSource->setToolTip(path);
}

void CConvProg::OnDestination(const QString& path)
{
    m_pDestination->setText(path);
    m_pDestination->setToolTip(path);
}

void CConvProg::OnStartTimer(int periodMs)
{
    if (!m_bAborting)
        m_logTimer.start(periodMs, this);
}

void CConvProg::OnRunEnded()
{
    // Threads of the run may still be flushing: a cancelled window closes
    // from its poll, a finished or failed one when the user closes it.
}

void CConvProg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_logTimer.timerId()) {
        if (IsJoining())
            m_pLog->resizeColumnToContents(kColText);
        else
            m_logTimer.stop();
        return;
    }
    if (event->timerId() == m_abortTimer.timerId()) {
        if (m_pRunner->AllThreadsEnded() || m_abortClock.elapsed() >= kAbortWaitMs) {
            m_abortTimer.stop();
            CloseWindow();
        }
        return;
    }
    CResizeDlg::timerEvent(event);
}

void CConvProg::SetPausedCaption(bool bPaused)
{
    m_pPause->setText(bPaused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    if (g_pTaskbarList)
        g_pTaskbarList->SetProgressState(bPaused ? TaskbarProgress::State::Paused
                                                 : TaskbarProgress::State::Normal);
}

void CConvProg::OnPauseButton()
{
    if (m_bAborting)
        return;
    // Decided from the run's state now: after a failure the button keeps
    // its caption but opens the folder, as after Done.
    if (IsJoining()) {
        const bool bPaused = !m_pRunner->IsPaused();
        m_pRunner->SetPaused(bPaused);
        SetPausedCaption(bPaused);
        return;
    }
    OpenOutputFolder();
}

void CConvProg::OpenOutputFolder()
{
    const std::vector<CConversionTask>& tasks = m_pRunner->Run()->m_arrTasks;
    if (tasks.empty())
        return;
    const QString& path = tasks.front().m_strOutputPath;
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return;
    DesktopShell::OpenPath(path.left(slash + 1), this);
}

void CConvProg::OnClose()
{
    OnCancelButton();
}

void CConvProg::OnCancelButton()
{
    // While aborting the window closes by itself; while the question is
    // open, a second request has nothing to add.
    if (m_bAborting || m_bAsking || m_bClosed)
        return;
    if (!IsJoining()) {
        CloseWindow();
        return;
    }
    // The encoder idles while the user decides.
    m_pRunner->SetPaused(true);
    m_bAsking = true;
    const int answer = MessageBox::Show(this, QStringLiteral("Do You Want to Cancel?"), MessageIcon::Question,
                                        MessageBox::YesNo);
    m_bAsking = false;
    // The question runs its own event loop: the run may have finished or
    // failed meanwhile, and then there is nothing left to cancel.
    if (answer == MessageBox::kYes && IsJoining()) {
        AbortRun();
        return;
    }
    // No: the join goes on, also when the user had paused it before; the
    // button keeps its caption, so it may read "Resume" until pressed.
    m_pRunner->SetPaused(false);
}

void CConvProg::AbortRun()
{
    m_bAborting = true;
    if (g_pTaskbarList)
        g_pTaskbarList->SetProgressState(TaskbarProgress::State::Indeterminate);
    m_pRunner->Cancel();
    m_pPause->setEnabled(false);
    m_pCancel->setEnabled(false);
    setWindowTitle(QStringLiteral("Aborting, Please Wait..."));
    m_logTimer.stop();
    // Never a blocking wait here: the threads may be waiting for this thread
    // (a message box, the last progress update) until they see the stop.
    m_abortClock.start();
    m_abortTimer.start(kAbortPollMs, this);
}

void CConvProg::CloseWindow()
{
    if (m_bClosed)
        return;
    m_bClosed = true;
    // No message of the run reaches the window from now on; threads still
    // finishing keep the run alive by themselves.
    m_pRunner->Detach();
    m_logTimer.stop();
    m_abortTimer.stop();
    m_placement.SavePlacement(this, PlacementId());
    done(QDialog::Rejected);
}
