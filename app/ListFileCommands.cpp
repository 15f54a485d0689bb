// The list commands that act on the files behind the rows: open, show the
// folder, rename, delete and properties; the list's context menu, double
// click and dragging rows out.
//
// A message box, a menu or a drag runs an event loop of its own, in which a
// loading run may append rows and sort the list. No row index is kept across
// one: a row is found again by its record and path afterwards.
#include "CKovaDlg.h"

#include "AudioFileInfo.h"
#include "CReportCtrl.h"
#include "DesktopShell.h"
#include "FileExistence.h"
#include "ListColumns.h"
#include "ListDragOut.h"
#include "MessageBox.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Keys that reach the window while an editor (the list's rename editor, the
// tree's label editor) has the focus belong to that editor's text.
bool AnEditorHasTheFocus(const CReportCtrl* list)
{
    return list->IsEditActive() || qobject_cast<const QLineEdit*>(QApplication::focusWidget()) != nullptr;
}

// A name that stays in its folder: not empty, not "." or "..", no '/' (that
// would move the file elsewhere) and no NUL.
bool IsPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

// Renames from to to, failing when to exists: rename(2) would replace it.
bool RenameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray oldPath = QFile::encodeName(from);
    const QByteArray newPath = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, oldPath.constData(), AT_FDCWD, newPath.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system cannot refuse to replace (NFS, some FUSE volumes): a
    // hard link refuses an existing name instead.
    if (::link(oldPath.constData(), newPath.constData()) != 0)
        return false;
    if (::unlink(oldPath.constData()) != 0) {
        ::unlink(newPath.constData());
        return false;
    }
    return true;
}

} // namespace

void CKovaDlg::BuildListFileCommands()
{
    // The window shows the list's menu only over a row.
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pList, &QWidget::customContextMenuRequested, this, &CKovaDlg::OnListContextMenu);
    connect(m_pList, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_pList->CountRowsIn(ROW_SELECTED) == 0)
            return;
        OnListOpen();
        // The second press of a double click on a row that the first press
        // selected opens the name for editing right after this signal; a
        // double click is no rename, so that edit ends unsaved.
        QTimer::singleShot(0, m_pList, [list = m_pList] {
            if (list->IsEditActive())
                list->CloseEditor(false);
        });
    });
    new ListDragOut(m_pList, [this](const std::vector<const CAudioFileInfo*>& records,
                                    const QStringList& paths) { DropGoneFiles(records, paths); });
}

int CKovaDlg::FirstDiskRow() const
{
    const int row = m_pList->NextRowIn(ROW_SELECTED, -1);
    const CAudioFileInfo* record = row >= 0 ? m_pList->GetRowOwnerData(row) : nullptr;
    return record && record->MayTouchOnDisk() ? row : -1;
}

void CKovaDlg::OnListOpen()
{
    const int row = FirstDiskRow();
    if (row < 0)
        return;
    const CAudioFileInfo* record = m_pList->GetRowOwnerData(row);
    const QString path = RowPath(row);
    CheckFileStates({path}, this, [this, record, path](const std::vector<FileState>& states) {
        if (!states.empty() && states.front() == FileState::Present) {
            DesktopShell::OpenPath(path, this, [this, path](DesktopShell::Result result) {
                if (result != DesktopShell::Result::NoApplication)
                    return;
                MessageBox::Show(this,
                                 QStringLiteral("There is no application associated with the given file name "
                                                "extension."),
                                 MessageIcon::Warning);
                DesktopShell::ShowItems({path}, this);
            });
            return;
        }
        if (MessageBox::Show(this, QStringLiteral("File NOT Found!  Remove It from the List?"),
                             MessageIcon::Warning, MessageBox::YesNo) != MessageBox::kYes)
            return;
        DropRows(RowsOfFiles({record}, {path}));
    });
}

void CKovaDlg::OnListOpenFolder()
{
    const int row = FirstDiskRow();
    if (row < 0)
        return;
    // The file manager shows the file in its folder, or the folder opens.
    DesktopShell::ShowItems({RowPath(row)}, this);
}

void CKovaDlg::OnListRename()
{
    if (AnEditorHasTheFocus(m_pList))
        return;
    const int row = FirstDiskRow();
    if (row < 0)
        return;
    m_pList->m_strTextBeforeEdit = m_pList->GetCellText(row, COL_NAME);
    m_pList->OpenEditor(row, COL_NAME);
}

void CKovaDlg::OnListCellEdited(int row, int column)
{
    if (column != COL_NAME)
        return;
    const QString oldName = m_pList->m_strTextBeforeEdit;
    const QString newName = m_pList->GetCellText(row, COL_NAME);
    const QString folder = m_pList->GetCellText(row, COL_PATH);
    const CAudioFileInfo* record = m_pList->GetRowOwnerData(row);
    if (record && record->MayTouchOnDisk() && IsPlainName(oldName) && IsPlainName(newName) &&
        RenameWithoutReplacing(folder + oldName, folder + newName))
        return;
    m_pList->SetCellText(row, COL_NAME, oldName);
    // The edit may have ended inside another list command; the box waits
    // until that command is done.
    QTimer::singleShot(0, this, [this] { MessageBox::Show(this, QStringLiteral("Fail to Rename File!")); });
}

void CKovaDlg::OnListDeleteFiles()
{
    if (AnEditorHasTheFocus(m_pList))
        return;
    std::vector<const CAudioFileInfo*> records;
    QStringList paths;
    for (int row = m_pList->NextRowIn(ROW_SELECTED, -1); row >= 0;
         row = m_pList->NextRowIn(ROW_SELECTED, row)) {
        records.push_back(m_pList->GetRowOwnerData(row));
        paths << RowPath(row);
    }
    const QString caption = QStringLiteral("Confirmation");
    if (records.empty()) {
        MessageBox::Show(this, QStringLiteral("Please select ONE file First!"), MessageIcon::Warning,
                         MessageBox::Ok, caption);
        return;
    }
    // Only Yes deletes: No, Esc and closing the box keep the files.
    if (MessageBox::Show(this, QStringLiteral("Permanently Delete the File(s), Are You Sure?"),
                         MessageIcon::Warning, MessageBox::YesNo, caption) != MessageBox::kYes)
        return;

    // A row whose name is not the file's real name is left alone, file and row.
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i] && !records[i]->MayTouchOnDisk())
            records[i] = nullptr;
    }
    const std::vector<int> rows = RowsOfFiles(records, paths);
    for (const int row : rows) {
        // Not to the trash; a link goes, not its target; a folder never
        // (unlink refuses one). A failure is not reported: the row goes all
        // the same.
        ::unlink(QFile::encodeName(RowPath(row)).constData());
    }
    DropRows(rows);
}

void CKovaDlg::OnListProperties()
{
    const int row = FirstDiskRow();
    if (row < 0)
        return;
    DesktopShell::ShowProperties(RowPath(row), this);
}

void CKovaDlg::OnListContextMenu(const QPoint& pos)
{
    if (!m_pList->indexAt(pos).isValid())
        return;
    UpdateCommands();
    // Not run in a loop of its own: the chosen command arrives as any other.
    m_pListMenu->popup(m_pList->viewport()->mapToGlobal(pos));
}

void CKovaDlg::DropGoneFiles(const std::vector<const CAudioFileInfo*>& records, const QStringList& paths)
{
    CheckFileStates(paths, this, [this, records, paths](const std::vector<FileState>& states) {
        std::vector<const CAudioFileInfo*> gone(records.size(), nullptr);
        for (size_t i = 0; i < states.size() && i < records.size(); ++i) {
            if (states[i] == FileState::Gone)
                gone[i] = records[i];
        }
        const std::vector<int> rows = RowsOfFiles(gone, paths);
        if (!rows.empty())
            DropRows(rows);
    });
}
