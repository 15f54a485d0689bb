// The application's file-open and file-save dialogs: filters whose patterns
// match both cases, a default suffix added before our own overwrite
// question, and a "next answer" seam so tests run without a person.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

class FileDialog
{
public:
    // Filters are given in the "description|patterns|description|patterns||"
    // form (patterns separated by ';' or blanks), e.g.
    // "Mp3 File ( *.mp3)| *.mp3||". start is a folder to open in, or a file
    // whose folder is opened with its name preselected; empty for none. An
    // empty caption leaves the toolkit's own ("Open", "Save As").

    // One existing file, or empty on cancel.
    static QString OpenFile(QWidget* parent, const QString& caption, const QString& start,
                            const QString& filters);
    // Several existing files as absolute paths in the order the dialog gives
    // them; empty on cancel.
    static QStringList OpenFiles(QWidget* parent, const QString& caption, const QString& start,
                                 const QString& filters);
    // A path to write to, or empty on cancel. defaultSuffix (without the dot)
    // is added to a name that has none; when the resulting file exists the
    // user is asked whether to replace it, and No shows the dialog again.
    static QString SaveFile(QWidget* parent, const QString& caption, const QString& start,
                            const QString& filters, const QString& defaultSuffix);

    // The toolkit's name filters for filters: one "description (patterns)"
    // entry per pair, every pattern also in its lower- and upper-case form
    // (desktop dialogs match patterns case-sensitively).
    static QStringList NameFilters(const QString& filters);
    // name with ".suffix" added when its file name has no suffix of its own.
    static QString WithDefaultSuffix(const QString& name, const QString& suffix);

    // Test seam: each call queues one answer; the next dialog is not shown
    // and takes the first queued answer instead (an empty list is Cancel).
    // Save answers still get the default suffix and the overwrite question.
    static void SetNextAnswer(const QStringList& paths);
    static void ClearNextAnswers();
    static int PendingAnswers();

    // The last dialog asked for (shown or answered from the queue).
    static QString LastCaption();
    static QString LastStart();
    static QStringList LastNameFilters();
    static int ShownCount();
};
