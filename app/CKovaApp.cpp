// The application's start: single instance, profile, message boxes,
// settings and decoders, the main window.
#include "CKovaApp.h"

#include "AppProfile.h"
#include "CKovaDlg.h"
#include "EncoderLibrary.h"
#include "JoinLibraries.h"
#include "MessageBox.h"
#include "Settings.h"
#include "SingleInstance.h"
#include "StreamReader.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>

CKovaApp::CKovaApp(int& argc, char** argv) : QApplication(argc, argv)
{
    AppProfile::Init();
    setApplicationDisplayName(QStringLiteral("Tarnwick"));
    setDesktopFileName(QStringLiteral("org.example.Tarnwick"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/org.example.Tarnwick.svg")));
}

int CKovaApp::Run()
{
    // A copy under another file name runs on its own.
    SingleInstance guard(QFileInfo(applicationFilePath()).completeBaseName());
    if (guard.Claim() == SingleInstance::Role::Second) {
        guard.SendActivation();
        return 0;
    }

    StartServices();
    CKovaDlg window;
    connect(&guard, &SingleInstance::ActivationRequested, &window, [&window] { Activate(&window); });
    window.show();
    // The window's close handling ends the process; exec() returns only when
    // the session ends the event loop some other way.
    return exec();
}

void CKovaApp::StartServices()
{
    AppProfile::Init();
    InstallWidgetMessageBoxHook();
    StartSettings();
    QString trouble;
    if (!InitInfoDecoder(&trouble) || !InitJoinDecoder(&trouble)) {
        MessageBox::Show(nullptr, QStringLiteral("Trouble with mpg123: ") + trouble, MessageIcon::Error,
                         MessageBox::Ok, QStringLiteral("Fatal Error"));
    }
    InitSoxOnce();
    // The encoder library lies beside the executable in the build tree and
    // in ../lib/tarnwick once installed.
    const QDir exeDir(applicationDirPath());
    const QString installed = QDir::cleanPath(exeDir.filePath(QStringLiteral("../lib/tarnwick")));
    if (!QFileInfo::exists(exeDir.filePath(QStringLiteral("lame_enc.so"))) &&
        QFileInfo::exists(installed + QStringLiteral("/lame_enc.so")))
        SetEncoderFolder(installed);
}

void CKovaApp::Activate(QWidget* mainWindow)
{
    if (mainWindow->windowState() & Qt::WindowMinimized)
        mainWindow->setWindowState(mainWindow->windowState() & ~Qt::WindowMinimized);
    QWidget* target = QApplication::activeModalWidget();
    if (!target)
        target = mainWindow;
    if (target != mainWindow && (target->windowState() & Qt::WindowMinimized))
        target->setWindowState(target->windowState() & ~Qt::WindowMinimized);
    target->raise();
    target->activateWindow();
}
