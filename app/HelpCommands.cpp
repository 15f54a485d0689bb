// The help, support and about commands, and Exit.
#include "CKovaDlg.h"

#include "CAboutDlg.h"
#include "DesktopShell.h"
#include "MakerLinks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

void CKovaDlg::OnExit()
{
    // The same close handling as the window's close button.
    close();
}

QString CKovaDlg::HelpFilePath()
{
    const QDir exeDir(QCoreApplication::applicationDirPath());
    const QString beside = exeDir.filePath(QStringLiteral("Help.html"));
    const QString installed = QDir::cleanPath(exeDir.filePath(QStringLiteral("../share/tarnwick/Help.html")));
    return QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside : installed;
}

void CKovaDlg::OnHelpContent()
{
    // Failures (no page, no browser) pass silently.
    DesktopShell::OpenPath(HelpFilePath(), this);
}

void CKovaDlg::OnDownload()
{
    DesktopShell::OpenUrl(QUrl(MakerLinks::Download()), this);
}

void CKovaDlg::OnEmailSupport()
{
    DesktopShell::OpenUrl(QUrl(MakerLinks::SupportMailto()), this);
}

void CKovaDlg::OnOnlineSupport()
{
    DesktopShell::OpenUrl(QUrl(MakerLinks::OnlineSupport()), this);
}

void CKovaDlg::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}
