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
#include "TaskbarProgress.h"

#include <QFileInfo>
#include <QIcon>

#include <memory>

namespace {

// The task bar's progress, kept for the process's life.
std::unique_ptr<TaskbarProgress>& TaskbarOwner()
{
    static std::unique_ptr<TaskbarProgress> owner;
    return owner;
}

} // namespace

CKovaApp::CKovaApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // No display name: Qt would append it to every window title.
    setDesktopFileName(QStringLiteral("org.example.Tarnwick"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/org.example.Tarnwick.svg")));
}

int CKovaApp::Run(const QStringList& paths)
{
    // A copy under another file name runs on its own.
    SingleInstance guard(QFileInfo(applicationFilePath()).completeBaseName());
    const SingleInstance::Role role = guard.Claim();
    if (role == SingleInstance::Role::Second) {
        if (guard.SendActivation(paths) || paths.isEmpty())
            return 0;
        // The paths would be lost: they get a window of their own.
        qWarning("tarnwick: the running copy did not take the files, opening a window of its own: %s",
                 qUtf8Printable(guard.LastError()));
    }
    if (role == SingleInstance::Role::Alone)
        qWarning("tarnwick: running without the single-instance guard: %s",
                 qUtf8Printable(guard.LastError()));

    StartServices();
    CKovaDlg window;
    window.AddGivenPaths(paths);
    Serve(&guard, &window);
    // An event loop ended from outside (the session, quit()) still goes
    // through the close handling, which saves and ends the process.
    connect(this, &QCoreApplication::aboutToQuit, &window, &QWidget::close);
    window.show();
    // Every way out ends in the window's close handling, which ends the
    // process; exec() does not return.
    return exec();
}

void CKovaApp::Serve(SingleInstance* guard, CKovaDlg* window)
{
    connect(guard, &SingleInstance::ActivationRequested, window, [window](const QStringList& paths) {
        Activate(window);
        window->AddGivenPaths(paths);
    });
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
    // None without a session bus; one set from elsewhere (a test's) stays.
    if (!TaskbarOwner() && !g_pTaskbarList) {
        TaskbarOwner() = TaskbarProgress::Create();
        g_pTaskbarList = TaskbarOwner().get();
        // An application object that goes without the close handling.
        if (g_pTaskbarList)
            qAddPostRoutine(StopServices);
    }
}

void CKovaApp::StopServices()
{
    if (g_pTaskbarList == TaskbarOwner().get())
        g_pTaskbarList = nullptr;
    TaskbarOwner().reset();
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
