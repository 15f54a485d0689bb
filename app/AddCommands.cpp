// The add commands: Add File(s), Add Folder excluding Subfolders and Add
// Folder including Subfolders. Their dialogs run here on the UI thread; a
// confirmed choice starts a loading run that appends to the list.
#include "CFolderDialog.h"
#include "CKovaDlg.h"
#include "FileDialog.h"
#include "LoaderRun.h"

void CKovaDlg::OnAddFiles()
{
    const QStringList paths = FileDialog::OpenFiles(this, QString(), m_strCurrentFolder,
                                                    QStringLiteral("Mp3 File ( *.mp3)| *.mp3||"));
    // A cancelled dialog changes nothing.
    if (paths.isEmpty())
        return;
    LoaderRequest request;
    request.kind = LoaderKind::AddFiles;
    request.paths = paths;
    BeginLoading(false);
    StartLoader(std::move(request));
}

void CKovaDlg::OnAddFolderExcluding()
{
    AddFolder(false);
}

void CKovaDlg::OnAddFolderIncluding()
{
    AddFolder(true);
}

void CKovaDlg::AddFolder(bool includeSubfolders)
{
    CFolderDialog dialog(includeSubfolders ? QStringLiteral("Add a Folder including sub-folders")
                                           : QStringLiteral("Add a Folder excluding sub-folders"),
                         QString(), this,
                         CFolderDialog::BIF_RETURNONLYFSDIRS | CFolderDialog::BIF_EDITBOX |
                             CFolderDialog::BIF_NEWDIALOGSTYLE);
    if (dialog.DoModal() != CFolderDialog::kChosen)
        return;
    LoaderRequest request;
    request.kind = LoaderKind::AddFolder;
    request.paths = QStringList{dialog.GetFolderPath()};
    request.includeSubfolders = includeSubfolders;
    BeginLoading(false);
    StartLoader(std::move(request));
}
