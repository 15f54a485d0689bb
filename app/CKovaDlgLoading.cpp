// The main window's loading runs: starting a run on a loader thread, the
// busy state and the processing dialog around it, tree selections, drops and
// paths given to the program that start runs, and the closing steps once a
// run has ended.
//
// The tree stays usable during a load: a click on another folder starts a new
// load in place of the running one, and the tree's own editors (a new or
// renamed folder, which a selection change also loads) keep their focus.
//
// Each run has its own stop flags and libmpg123 handle. A new run, closing
// or destroying the window leaves the active run: its calls to the window
// and the list give up at once, so the UI thread never waits for it and it
// adds nothing more, and the new run starts at once beside it.
#include "CKovaDlg.h"

#include "AudioFileInfo.h"
#include "CFileTreeCtrl.h"
#include "CMyDropTarget.h"
#include "CProcessing.h"
#include "CReportCtrl.h"
#include "CSSplitter.h"
#include "KovaCommands.h"
#include "LoaderRun.h"
#include "MainStatusBar.h"
#include "ReportListBusy.h"
#include "TaskbarProgress.h"
#include "WorkerThread.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QStyle>

#include <algorithm>
#include <utility>

namespace {

const char* const kLoadingTitle = "Loading files, this may takes up to minutes, please wait...";
constexpr int kTitleIntervalMs = 100;
constexpr int kSummaryDelayMs = 100;

} // namespace

void CKovaDlg::BuildLoading()
{
    m_pProcessing = new CProcessing(this);
    connect(m_pProcessing, &CProcessing::CancelRequested, this, &CKovaDlg::OnCancelLoading);

    m_pDropTarget = new CMyDropTarget(m_pList);
    m_pDropTarget->SetMayDrop(
        [this] { return !m_bLoading && !m_bClosing && g_bListBusy.load(std::memory_order_acquire) == 0; });
    connect(m_pDropTarget, &CMyDropTarget::FilesDropped, this, &CKovaDlg::OnFilesDropped,
            Qt::QueuedConnection);

    m_titleTimer.setInterval(kTitleIntervalMs);
    connect(&m_titleTimer, &QTimer::timeout, this, &CKovaDlg::ShowLoaderTitle);
    m_summaryTimer.setSingleShot(true);
    m_summaryTimer.setInterval(kSummaryDelayMs);
    connect(&m_summaryTimer, &QTimer::timeout, this, &CKovaDlg::RefreshListSummary);

    m_rowImages = {QIcon::fromTheme(QStringLiteral("audio-x-generic"),
                                    QApplication::style()->standardIcon(QStyle::SP_FileIcon))};
    m_rowImageNames = {QStringLiteral("audio-x-generic")};
    m_pList->SetRowImageList(m_rowImages);
}

void CKovaDlg::OnTreeSelChanged()
{
    // The path and the keys of this moment; the loader never reads the tree.
    m_strCurrentFolder = m_pTree->GetSelectedPath();
    UpdateCommands();
    if (m_bClosing || m_bQuietSelection || !m_pSplitter->IsFirstPaneShown())
        return;
    LoadTreeFolder(m_strCurrentFolder, QGuiApplication::keyboardModifiers());
}

void CKovaDlg::LoadTreeFolder(const QString& path, Qt::KeyboardModifiers modifiers)
{
    // Items without a folder (Computer, Network) load nothing and keep the
    // list. Whether the folder exists is asked on the loader thread: it may
    // lie on a slow or network volume.
    if (path.isEmpty() || m_bClosing)
        return;
    LoaderRequest request;
    request.kind = LoaderKind::TreeFolder;
    request.paths = QStringList{path};
    request.replaceList = !(modifiers & Qt::ShiftModifier);
    request.includeSubfolders = (modifiers & Qt::ControlModifier) != 0;
    BeginLoading(false);
    StartLoader(std::move(request));
}

void CKovaDlg::OnFilesDropped(const QStringList& paths)
{
    if (m_bLoading || m_bJoining || m_bClosing || g_bListBusy.load(std::memory_order_acquire) != 0 ||
        paths.isEmpty())
        return;
    // A dropped file already in the list (its Path + Name) is left out;
    // folders are always scanned.
    QSet<QString> listed;
    const int rows = m_pList->GetItemCount();
    listed.reserve(rows);
    for (int r = 0; r < rows; ++r)
        listed.insert(RowPath(r));
    QStringList fresh;
    for (const QString& path : paths) {
        if (!listed.contains(path) || QFileInfo(path).isDir())
            fresh.append(path);
    }
    if (fresh.isEmpty())
        return;
    LoaderRequest request;
    request.kind = LoaderKind::Dropped;
    request.paths = fresh;
    BeginLoading(true);
    StartLoader(std::move(request));
}

void CKovaDlg::AddGivenPaths(const QStringList& paths)
{
    if (m_bClosing)
        return;
    // The connection's reader takes absolute paths only; a path gone since
    // it was given is dropped here, before it waits.
    for (const QString& path : paths) {
        if (QDir::isAbsolutePath(path) && QFileInfo::exists(path))
            m_arrGivenPaths.append(QDir::cleanPath(path));
    }
    AddQueuedPaths();
}

void CKovaDlg::AddQueuedPaths()
{
    if (!m_bStarted || m_arrGivenPaths.isEmpty() || m_bLoading || m_bJoining || m_bClosing ||
        g_bListBusy.load(std::memory_order_acquire) != 0)
        return;
    // A path given twice while the window was busy is loaded once.
    QStringList paths = std::exchange(m_arrGivenPaths, {});
    paths.removeDuplicates();
    OnFilesDropped(paths);
}

void CKovaDlg::OnCancelLoading()
{
    if (!m_bLoading || !m_pRun)
        return;
    // Drops, Join and the selection summary wait until the closing sort.
    g_bListBusy.store(1, std::memory_order_release);
    m_pRun->Cancel();
}

void CKovaDlg::BeginLoading(bool showProcessingNow)
{
    m_bLoading = true;
    m_pProcessing->SetTitle(QString());
    m_pProcessing->SetActive(true);
    const QRect frame = geometry();
    m_pProcessing->adjustSize();
    m_pProcessing->move(frame.center() - m_pProcessing->rect().center());
    if (showProcessingNow)
        m_pProcessing->ShowNow();
    else
        m_pProcessing->Arm();
    m_titleTimer.start();
    m_summaryTimer.stop();
    if (g_pTaskbarList)
        g_pTaskbarList->SetProgressState(TaskbarProgress::State::Indeterminate);
    UpdateCommands();
}

void CKovaDlg::EndLoading()
{
    m_bLoading = false;
    m_titleTimer.stop();
    m_pProcessing->SetActive(false);
    m_pProcessing->Disarm();
    if (g_pTaskbarList)
        g_pTaskbarList->SetProgressState(TaskbarProgress::State::NoProgress);
    m_summaryTimer.start();
    UpdateCommands();
    // Paths given meanwhile load once this run's end is through.
    if (!m_arrGivenPaths.isEmpty())
        QTimer::singleShot(0, this, &CKovaDlg::AddQueuedPaths);
}

void CKovaDlg::StartLoader(LoaderRequest request)
{
    AbandonLoader(false);
    const bool loadingTitle = request.kind != LoaderKind::Dropped;

    LoaderHost host;
    host.list = m_pList;
    host.window = this;
    host.iconIndexOf = [this](const QString& path) { return RowImageOf(path); };
    host.clearList = [this] { ClearList(); };
    host.onAppended = [this](int, const CAudioFileInfo& record, bool durationKnown) {
        CountAppendedRow(record, durationKnown);
    };
    auto run = std::make_shared<LoaderRun>(std::move(request), std::move(host));
    m_pRun = run;
    if (loadingTitle)
        setWindowTitle(QString::fromLatin1(kLoadingTitle));

    // The run's end reaches the window as a queued call; the window outlives
    // every loader thread (its destruction waits for them).
    m_pLoaderThread = std::make_unique<WorkerThread>([this, run] {
        run->Run([this, run] {
            QMetaObject::invokeMethod(
                this, [this, run] { OnLoaderEnded(run); }, Qt::QueuedConnection);
        });
    });
    m_pLoaderThread->Resume();
}

void CKovaDlg::AbandonLoader(bool wait)
{
    if (m_pRun)
        m_pRun->Abandon();
    m_pRun.reset();
    if (m_pLoaderThread)
        m_leftThreads.push_back(std::move(m_pLoaderThread));
    if (wait) {
        for (const auto& thread : m_leftThreads)
            thread->Wait(-1);
    }
    std::erase_if(m_leftThreads, [](const auto& thread) { return thread->HasEnded(); });
}

void CKovaDlg::OnLoaderEnded(const std::shared_ptr<LoaderRun>& run)
{
    // The end of a run left behind changes nothing.
    if (run != m_pRun || run->IsAbandoned())
        return;
    FinishLoading(*run);
    m_pRun.reset();
}

void CKovaDlg::FinishLoading(const LoaderRun& run)
{
    m_pProcessing->Disarm();
    m_pList->ShowPendingRows();
    RefreshListSummary();
    const int rows = m_pList->GetItemCount();
    if (run.Request().kind == LoaderKind::Dropped || run.FolderMissing())
        m_pList->RepaintRowColors(false);
    else
        m_pList->SortRange(0, rows - 1, true); // posts WM_LIST_SORTED: the header arrows
    g_bListBusy.store(0, std::memory_order_release);
    EndLoading();
    if (run.Request().kind != LoaderKind::Dropped)
        setWindowTitle(QStringLiteral("Tarnwick"));
}

void CKovaDlg::ShowLoaderTitle()
{
    if (!m_pRun)
        return;
    if (const std::optional<QString> title = m_pRun->TakeTitle())
        m_pProcessing->SetTitle(*title);
}

void CKovaDlg::ClearList()
{
    m_pList->RemoveRows(ROW_ANY);
    m_totals.Clear();
    m_pStatusBar->SetPaneText(0, ListSummaryText(m_totals));
    m_pList->viewport()->repaint();
}

void CKovaDlg::CountAppendedRow(const CAudioFileInfo& record, bool durationKnown)
{
    m_totals.Add(record.m_dSizeMB, durationKnown ? record.m_dDuration : 0.0);
}

int CKovaDlg::RowImageOf(const QString& path)
{
    static const QMimeDatabase mimeTypes;
    const QString iconName = mimeTypes.mimeTypeForFile(path, QMimeDatabase::MatchExtension).iconName();
    const qsizetype known = m_rowImageNames.indexOf(iconName);
    if (known >= 0)
        return static_cast<int>(known);
    if (!QIcon::hasThemeIcon(iconName))
        return 0;
    m_rowImageNames.append(iconName);
    m_rowImages.append(QIcon::fromTheme(iconName));
    m_pList->SetRowImageList(m_rowImages);
    return static_cast<int>(m_rowImages.size() - 1);
}
