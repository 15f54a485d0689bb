// Join and Join Selected: the list's rows become one task that the modal
// progress window runs.
#include "AudioFileInfo.h"
#include "CConvProg.h"
#include "CKovaDlg.h"
#include "CReportCtrl.h"
#include "ConversionTask.h"
#include "FileDialog.h"
#include "FolderTree.h"
#include "MessageBox.h"
#include "ReportListBusy.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <atomic>

namespace {

// Lowers the window's joining flag on every way out, also when the window
// was destroyed meanwhile.
class JoiningFlag
{
public:
    explicit JoiningFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~JoiningFlag() { m_flag = false; }
    JoiningFlag(const JoiningFlag&) = delete;
    JoiningFlag& operator=(const JoiningFlag&) = delete;

private:
    bool& m_flag;
};

// The output path from the "Save Files to" settings: the folder (the
// default output folder when none is stored, never the current folder) and
// the name ("Untitled" when none is stored, never a hidden ".mp3").
QString ConfiguredOutputPath(const CSettings& settings)
{
    const QString folder = settings.DesDir.isEmpty() ? DefaultOutputFolder() : settings.DesDir;
    const QString name = settings.Name.isEmpty() ? QStringLiteral("Untitled") : settings.Name;
    return QDir(folder).filePath(name + QStringLiteral(".mp3"));
}

} // namespace

void CKovaDlg::OnJoin()
{
    JoinRows(false);
}

void CKovaDlg::OnJoinSelected()
{
    JoinRows(true);
}

void CKovaDlg::JoinRows(bool bSelectedOnly)
{
    if (m_bJoining || m_bLoading || m_bClosing || m_nListEdits > 0 ||
        g_bListBusy.load(std::memory_order_acquire) != 0)
        return;
    QPointer<CKovaDlg> self(this);
    // Paths given to the program during the join load once it has ended
    // (this runs after the joining flag is lowered).
    const auto addGiven = qScopeGuard([self] {
        if (self && !self->m_arrGivenPaths.isEmpty())
            QTimer::singleShot(0, self.data(), &CKovaDlg::AddQueuedPaths);
    });
    const JoiningFlag joining(m_bJoining);

    // Gone files leave the list first. The check serves events while it
    // runs; a cancelled check ends the command.
    if (!RemoveDeadRows() || !self || m_bClosing)
        return;

    // The candidate rows in list order; unusable rows count here and are
    // skipped below.
    std::vector<int> rows;
    const int count = m_pList->GetItemCount();
    for (int row = bSelectedOnly ? m_pList->NextRowIn(ROW_SELECTED, -1) : 0; row >= 0 && row < count;
         row = bSelectedOnly ? m_pList->NextRowIn(ROW_SELECTED, row) : row + 1)
        rows.push_back(row);
    if (rows.size() < 2) {
        MessageBox::Show(this, QStringLiteral("At Lease 2 Files are Required to Perform a Joining Task!"),
                         MessageIcon::Warning, MessageBox::Ok, QStringLiteral("Not Enough Files"));
        return;
    }

    std::vector<CFileToBeJoin> files;
    for (const int row : rows) {
        const CAudioFileInfo* record = m_pList->GetRowOwnerData(row);
        if (!record || record->m_bUnusable)
            continue;
        CFileToBeJoin file;
        file.m_strPath = RowPath(row);
        file.m_nSampleRate = record->m_nSampleRate;
        file.m_nChannels = record->m_nChannels;
        file.m_nSamples = static_cast<uint64_t>(record->m_nSamples);
        files.push_back(file);
    }
    // With no usable file the task still runs: it says so in its log.
    CConversionTask task = BuildTask(files, g_Settings.LameChannel, g_Settings.Freq);

    if (g_Settings.SameAsSrc != 0) {
        // The dialog adds ".mp3" to a name typed without it and asks before
        // replacing a file; it opens in the first joined file's folder.
        const QString start = files.empty() ? QString() : QFileInfo(files.front().m_strPath).absolutePath();
        const QString chosen = FileDialog::SaveFile(
            this, QString(), start, QStringLiteral("MP3 Files (*.mp3)|*.mp3||"), QStringLiteral("mp3"));
        if (!self || m_bClosing || chosen.isEmpty())
            return;
        task.m_strOutputPath = chosen;
    } else {
        task.m_strOutputPath = ConfiguredOutputPath(g_Settings);
        // Whether this worked the task thread finds out and reports.
        CreateFolderTree(QFileInfo(task.m_strOutputPath).absolutePath());
    }

    // The task goes in once its output path is set: adding it counts its
    // total into the run.
    CConvProg progress(g_Settings, this);
    progress.AddTask(task);
    progress.exec();
}
