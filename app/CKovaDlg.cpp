// The main window: building the bars, the tree, the list and the splitter,
// and selecting the start folder once the window is shown.
#include "CKovaDlg.h"

#include "AudioFileInfo.h"
#include "CFileTreeCtrl.h"
#include "CReportCtrl.h"
#include "CSSplitter.h"
#include "KovaCommands.h"
#include "LoaderRun.h"
#include "MainStatusBar.h"
#include "ReportListBusy.h"
#include "Settings.h"
#include "WorkerThread.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

constexpr int kTreeId = 1000;
constexpr int kListId = 1003;
constexpr int kSplitterId = 103;
constexpr int kTreeMinimum = 100;
constexpr int kListMinimum = 150;

constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

} // namespace

CKovaDlg::CKovaDlg(QWidget* parent) : CResizeDlg(parent, kWindowFlags)
{
    setWindowTitle(QStringLiteral("Tarnwick"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/org.example.Tarnwick.svg")));
    setObjectName(QStringLiteral("CKovaDlg"));
    // The normal size before a placement is stored; it fits small screens.
    QSize normal(1000, 680);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        normal = normal.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(normal);
    SetMinTrackSize(QSize(480, 320));

    m_pCommands = new KovaCommands(this);
    BuildBars();
    BuildTree();
    BuildList();
    BuildSplitter();
    BuildLoading();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_pMenuBar);
    layout->addWidget(m_pToolBar);
    layout->addWidget(m_pSplitter, 1);
    layout->addWidget(m_pStatusBar);

    RestoreListLayout();
    // The Name column can be edited in place (a click on the selected,
    // focused row); only a column that exists can be marked.
    m_pList->MarkColumnEditable(0);
    RestoreTreeShown();
    ConnectOutputSummary();

    m_strPlacementKey = PlacementKey();
    if (!LoadWindowPlacement())
        setWindowState(windowState() | Qt::WindowMaximized);

    UpdateCommands();
    RefreshListSummary();
    // The first folder is selected after the window is shown, never while it
    // is being built.
    QTimer::singleShot(0, this, &CKovaDlg::SelectStartFolder);
}

void CKovaDlg::BuildBars()
{
    m_pMenuBar = new QMenuBar(this);
    // The menus stay in the window, also where a desktop offers a global menu.
    m_pMenuBar->setNativeMenuBar(false);
    m_pCommands->BuildMenuBar(m_pMenuBar);

    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QStringLiteral("toolBar"));
    m_pToolBar->setIconSize(QSize(48, 48));
    m_pToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_pToolBar->setMovable(false);
    m_pToolBar->setFloatable(false);
    m_pToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_pCommands->BuildToolBar(m_pToolBar);

    m_pStatusBar = new MainStatusBar(this);

    m_pTreeMenu = new QMenu(this);
    m_pCommands->BuildTreeMenu(m_pTreeMenu);
    m_pListMenu = new QMenu(this);
    m_pCommands->BuildListMenu(m_pListMenu);
}

void CKovaDlg::BuildTree()
{
    m_pTree = new CFileTreeCtrl(this);
    SetControlId(m_pTree, kTreeId);
    m_pTree->SetFileHideMask(0);
    // Folders only.
    m_pTree->SetShowFiles(false);
    m_pTree->SetAllowRename(true);
    m_pTree->SetAllowDelete(true);
    m_pTree->SetAllowCreateFolder(true);
    m_pTree->SetSystemImageList();
    m_pTree->installEventFilter(this);
    m_pTree->viewport()->installEventFilter(this);
    connect(m_pTree, &CFileTreeCtrl::SelChanged, this, &CKovaDlg::OnTreeSelChanged);
    connect(m_pTree, &CFileTreeCtrl::RightClicked, this, &CKovaDlg::OnTreeRightClicked);
}

void CKovaDlg::BuildList()
{
    m_pList = new CReportCtrl(this);
    SetControlId(m_pList, kListId);
    m_pList->m_pOwner = this;
    // Double buffer, header drag and drop, full-row select, info tips.
    m_pList->AddExtendedStyle(0x10430);
    m_pList->SetHeaderImageList({QIcon(QStringLiteral(":/icons/sort-none.svg")),
                                 QIcon(QStringLiteral(":/icons/sort-ascending.svg")),
                                 QIcon(QStringLiteral(":/icons/sort-descending.svg"))});
    m_pList->SetHeaderClickable(true);
    m_pList->AllowEditing(true);
    m_pList->SetEmptyHint(true);
    m_pList->installEventFilter(this);
    BuildListFileCommands();
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_bLoading && m_nListEdits == 0 && !g_bListBusy.load(std::memory_order_acquire))
            RefreshSelectionSummary();
    });
}

void CKovaDlg::BuildSplitter()
{
    m_pSplitter = new CSSplitter;
    m_pSplitter->Create(CSSplitter::kStyleChild | CSSplitter::kStyleVisible | CSSplitter::kStyleVertical,
                        this, m_pTree, m_pList, kSplitterId, QRect(0, 0, width(), height() / 2), kTreeMinimum,
                        kListMinimum);
    m_pSplitter->SetLiveDrag(false);
}

void CKovaDlg::SelectStartFolder()
{
    // Selecting an item signals the change, which loads its folder; with
    // paths given to the program the folder is only selected and the paths
    // are loaded in its place.
    m_bQuietSelection = !m_arrGivenPaths.isEmpty();
    const QString lastDir = g_Settings.LastDir;
    const bool selected =
        !lastDir.isEmpty() && QFileInfo(lastDir).isDir() && m_pTree->SelectPath(lastDir, false);
    if (!selected) {
        if (QTreeWidgetItem* computer = m_pTree->ComputerItem())
            m_pTree->setCurrentItem(computer);
    }
    // The item was current already: no change was signalled.
    if (!m_bLoading)
        OnTreeSelChanged();
    m_bQuietSelection = false;
    m_bStarted = true;
    AddQueuedPaths();
}

void CKovaDlg::OnTreeRightClicked(const QPoint& globalPos)
{
    UpdateCommands();
    m_pTreeMenu->popup(globalPos);
}

CommandState CKovaDlg::CurrentState() const
{
    CommandState state;
    state.bTreeShown = m_pSplitter && m_pSplitter->IsFirstPaneShown();
    state.bTreeItemSelected = m_pTree && m_pTree->GetSelectedItem() != nullptr;
    state.bCanGoBack = m_pTree && m_pTree->CanGoBack();
    state.bCanGoForward = m_pTree && m_pTree->CanGoForward();
    state.bLoading = m_bLoading || m_bClosing;
    return state;
}

void CKovaDlg::UpdateCommands()
{
    m_pCommands->Update(CurrentState());
}

void CKovaDlg::RefreshListSummary()
{
    const QString text = ListSummaryText(m_totals);
    m_pList->RepaintRowColors(false);
    m_pStatusBar->SetPaneText(0, text);
    RefreshSelectionSummary();
}

void CKovaDlg::RefreshSelectionSummary()
{
    int n = 0;
    double sizeMB = 0.0;
    double seconds = 0.0;
    for (int r = m_pList->NextRowIn(ROW_SELECTED, -1); r >= 0; r = m_pList->NextRowIn(ROW_SELECTED, r)) {
        if (const CAudioFileInfo* info = m_pList->GetRowOwnerData(r)) {
            sizeMB += info->m_dSizeMB;
            seconds += info->m_dDuration;
        }
        ++n;
    }
    m_pStatusBar->SetPaneText(1, SelectionSummaryText(n, sizeMB, seconds));
}
