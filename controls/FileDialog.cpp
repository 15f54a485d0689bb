// File dialogs over QFileDialog, with the answer queue used by tests.
#include "FileDialog.h"

#include "MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <deque>
#include <optional>

namespace {

// The state shared by every dialog call: the queue of answers that stand in for the dialog, and
// what the last call asked for, as the Last* and ShownCount accessors report it.
struct DialogRecord
{
    // Taken from the front, so answers come out in the order SetNextAnswer queued them.
    std::deque<QStringList> nextAnswers;
    QString lastCaption;
    QString lastStart;
    QStringList lastNameFilters;
    // Raised by every call to Ask, whether the dialog was shown or a queued answer used, and never
    // reset.
    int shown = 0;
};

// UI thread only, like the dialogs themselves.
DialogRecord& Record()
{
    // A function-local static, built on first use and kept for the life of the program.
    static DialogRecord record;
    return record;
}

// The parent used when the caller gives none: an open modal dialog first, so the file dialog
// stacks above it, otherwise the active window; both can be null, and then the dialog has no
// parent.
QWidget* DefaultParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QString Absolute(const QString& path)
{
    // cleanPath drops "." and ".." segments and doubled separators, so "/a/./b/../c.mp3" becomes
    // "/a/c.mp3".
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// A start that is not an existing folder is taken as a file, even when it does not exist: its
// folder is opened and its name placed in the name field.
void SetStart(QFileDialog& dialog, const QString& start)
{
    if (start.isEmpty())
        return;
    const QFileInfo info(start);
    if (info.isDir()) {
        dialog.setDirectory(info.absoluteFilePath());
        return;
    }
    dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
}

// Asks once: the queued answer when there is one, otherwise the dialog.
// An empty list means the user cancelled.
QStringList Ask(QWidget* parent, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                const QString& caption, const QString& start, const QString& filters,
                const QString& defaultSuffix)
{
    DialogRecord& record = Record();
    const QStringList nameFilters = FileDialog::NameFilters(filters);
    record.lastCaption = caption;
    record.lastStart = start;
    record.lastNameFilters = nameFilters;
    // Recorded before the answer is chosen, so a cancelled call or a queued answer still updates
    // the Last* values and the count.
    ++record.shown;

    QStringList chosen;
    if (!record.nextAnswers.empty()) {
        chosen = record.nextAnswers.front();
        record.nextAnswers.pop_front();
    } else {
        QFileDialog dialog(parent ? parent : DefaultParent(), caption);
        dialog.setFileMode(mode);
        dialog.setAcceptMode(accept);
        if (!nameFilters.isEmpty()) {
            dialog.setNameFilters(nameFilters);
            // The descriptions already name their patterns; the doubled-case
            // list would only repeat them.
            dialog.setOption(QFileDialog::HideNameFilterDetails, true);
        }
        if (accept == QFileDialog::AcceptSave) {
            // Desktop dialogs ask before the default suffix is added, so
            // "mix" would replace "mix.mp3" unasked: we ask ourselves.
            dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
            dialog.setDefaultSuffix(defaultSuffix);
        }
        SetStart(dialog, start);
        // A rejected dialog ends here; a queued empty list reaches the same empty result through
        // the loop below.
        if (dialog.exec() != QDialog::Accepted)
            return {};
        chosen = dialog.selectedFiles();
    }

    QStringList paths;
    // Empty entries are dropped and every other path is made absolute and cleaned, so a queued
    // relative name is resolved against the current working folder.
    for (const QString& path : chosen) {
        if (!path.isEmpty())
            paths << Absolute(path);
    }
    return paths;
}

} // namespace

QString FileDialog::OpenFile(QWidget* parent, const QString& caption, const QString& start,
                             const QString& filters)
{
    const QStringList paths =
        Ask(parent, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, caption, start, filters, QString());
    return paths.isEmpty() ? QString() : paths.front();
}

QStringList FileDialog::OpenFiles(QWidget* parent, const QString& caption, const QString& start,
                                  const QString& filters)
{
    return Ask(parent, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, caption, start, filters,
               QString());
}

QString FileDialog::SaveFile(QWidget* parent, const QString& caption, const QString& start,
                             const QString& filters, const QString& defaultSuffix)
{
    QString from = start;
    for (;;) {
        const QStringList paths =
            Ask(parent, QFileDialog::AnyFile, QFileDialog::AcceptSave, caption, from, filters, defaultSuffix);
        // Cancel ends the loop with an empty result; every other answer either returns a path or
        // asks again, starting at from.
        if (paths.isEmpty())
            return QString();
        // The suffix is added here too because queued answers never pass through the dialog: "mix"
        // with "mp3" becomes "mix.mp3" before the existence check.
        const QString path = WithDefaultSuffix(paths.front(), defaultSuffix);
        const QFileInfo info(path);
        if (!info.exists())
            return path;
        if (info.isDir()) {
            // A folder is no file to write: open it and ask again.
            from = path;
            continue;
        }
        const QString text =
            QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(info.fileName());
        const QString boxCaption = caption.isEmpty() ? QStringLiteral("Save As") : caption;
        if (MessageBox::Show(parent, text, MessageIcon::Warning, MessageBox::YesNo, boxCaption) ==
            MessageBox::kYes)
            return path;
        // No: back to the dialog, at the name just refused.
        from = path;
    }
}

QStringList FileDialog::NameFilters(const QString& filters)
{
    // Built once; ';' and any whitespace both separate patterns, and a run of them counts as one
    // separator.
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    // Parts are read in pairs: "Mp3 File ( *.mp3)| *.mp3||" splits into "Mp3 File ( *.mp3)", "
    // *.mp3", "", "", so the first pair gives one filter and the second, with its empty
    // description, ends the loop. A last part without a partner is skipped by the i + 1 bound.
    const QStringList parts = filters.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        if (description.isEmpty())
            break; // the closing "||"
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(separators, Qt::SkipEmptyParts)) {
            // Each pattern as written, then lower and upper case, without repeats: "*.Mp3" gives
            // "*.Mp3 *.mp3 *.MP3", while "*.mp3" gives only "*.mp3 *.MP3".
            for (const QString& form : {pattern, pattern.toLower(), pattern.toUpper()}) {
                if (!patterns.contains(form))
                    patterns << form;
            }
        }
        // A description with no patterns matches every file.
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        // For the example above this gives "Mp3 File ( *.mp3) (*.mp3 *.MP3)".
        result << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return result;
}

QString FileDialog::WithDefaultSuffix(const QString& name, const QString& suffix)
{
    if (suffix.isEmpty() || name.isEmpty())
        return name;
    // Only the last path component is checked, so a dot in a folder name, as in "/a.b/mix", does
    // not count as a suffix.
    const QString fileName = QFileInfo(name).fileName();
    // A name ending in '.' asks for no suffix, as it does on other systems.
    if (fileName.isEmpty() || fileName.endsWith(QLatin1Char('.')) || !QFileInfo(fileName).suffix().isEmpty())
        return name;
    // "mix" becomes "mix.mp3", while "mix.wav" and "mix." stay as they are; a path ending in a
    // separator has an empty file name and is also left alone.
    return name + QLatin1Char('.') + suffix;
}

void FileDialog::SetNextAnswer(const QStringList& paths)
{
    Record().nextAnswers.push_back(paths);
}

// Drops the queued answers only; the Last* values and the count are kept.
void FileDialog::ClearNextAnswers()
{
    Record().nextAnswers.clear();
}

int FileDialog::PendingAnswers()
{
    return static_cast<int>(Record().nextAnswers.size());
}

QString FileDialog::LastCaption()
{
    return Record().lastCaption;
}

QString FileDialog::LastStart()
{
    return Record().lastStart;
}

QStringList FileDialog::LastNameFilters()
{
    return Record().lastNameFilters;
}

int FileDialog::ShownCount()
{
    return Record().shown;
}
