// The application: one running copy per executable name, the profile, the
// message boxes, the settings and decoders, then the main window, run by the
// application's event loop. The main window's close handling ends the
// process.
#pragma once

#include <QApplication>
#include <QStringList>

class CKovaDlg;
class QWidget;
class SingleInstance;

class CKovaApp : public QApplication
{
    Q_OBJECT

public:
    CKovaApp(int& argc, char** argv);

    // Starts the application and runs it with paths (absolute files and
    // folders from the command line) to add to the list. A second copy asks
    // the running copy to come to the front, hands it the paths and returns
    // at once (status 0); when the running copy does not take paths, this
    // copy opens a window of its own with them, so none is lost.
    int Run(const QStringList& paths = {});

    // What the main window needs before it is built: the profile's names, the
    // message-box hook (before the settings, so their messages show as
    // boxes), the settings, libmpg123 and libsox, and the task bar's
    // progress (none without a session bus).
    static void StartServices();
    // Lets go of what the process keeps beyond the windows before it ends:
    // the task bar's progress, cleared.
    static void StopServices();
    // Brings the running copy to the front: its modal window when one is
    // open (the progress window), else the main window; un-minimised only
    // when minimised.
    static void Activate(QWidget* mainWindow);
    // The running copy's side of the guard: each request brings the window
    // to the front and adds its paths to the list.
    static void Serve(SingleInstance* guard, CKovaDlg* window);
};
