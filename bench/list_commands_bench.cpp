// tarnwick-bench-list-commands: the list commands on 100,000 rows in the real
// main window (offscreen, private home): Select All, Remove Selected of every
// other row, Remove Duplicates with 50,000 copies, Remove Dead with 10 % of
// the files gone, Move to Bottom, and Remove All. Each figure is the command
// call itself (the status bar's summary refresh included), then the events
// that follow it until the list has been laid out and painted again. For
// Remove Dead the rows name real empty files, made once in WORK (100,000
// files in 100 folders; default tarnwick-bench-list-commands in the
// temporary folder). Medians of RUNS runs (default 3). Prints
// `name value unit` lines.
// Usage: tarnwick-bench-list-commands [WORK] [RUNS]
#include "AudioFileInfo.h"
#include "CKovaApp.h"
#include "CKovaDlg.h"
#include "CReportCtrl.h"
#include "ListColumns.h"
#include "Settings.h"
#include "TestMain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kFolders = 100;

void Print(const char* name, double value, const char* unit)
{
    std::printf("%s %.4f %s\n", name, value, unit);
    std::fflush(stdout);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

QString FilePath(const QString& work, int i)
{
    return QStringLiteral("%1/f%2/%3 Track.mp3").arg(work).arg(i % kFolders, 3, 10, QLatin1Char('0')).arg(i);
}

bool MakeEmptyFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

bool MakeFiles(const QString& work)
{
    for (int f = 0; f < kFolders; ++f)
        if (!QDir().mkpath(QStringLiteral("%1/f%2").arg(work).arg(f, 3, 10, QLatin1Char('0'))))
            return false;
    for (int i = 0; i < kRows; ++i)
        if (!QFile::exists(FilePath(work, i)) && !MakeEmptyFile(FilePath(work, i)))
            return false;
    return true;
}

// Empties the window's list and fills it with kRows rows whose paths are
// path(i), counting them in the totals as the loader does.
void Fill(CKovaDlg& window, const std::function<QString(int)>& path)
{
    window.OnListRemoveAll();
    window.Totals().Clear();
    std::vector<ReportFilledRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const QString full = path(i);
        const qsizetype slash = full.lastIndexOf(QLatin1Char('/'));
        ReportFilledRow row;
        row.cells = QStringList(COL_COUNT);
        row.cells[COL_PATH] = full.left(slash + 1);
        row.cells[COL_NAME] = full.mid(slash + 1);
        row.cells[COL_TITLE] = QStringLiteral("Title %1").arg(i);
        row.cells[COL_ARTIST] = QStringLiteral("Artist %1").arg(i % 97);
        row.cells[COL_SIZE] = QStringLiteral("3.25");
        row.record = std::make_unique<CAudioFileInfo>();
        row.record->m_dSizeMB = 3.25;
        row.record->m_dDuration = 180.0 + i % 60;
        row.onAppended = [&window](int, const CAudioFileInfo* record) {
            window.Totals().Add(record->m_dSizeMB, record->m_dDuration);
        };
        rows.push_back(std::move(row));
    }
    window.List()->AppendFilledRows(std::move(rows));
    window.List()->ShowPendingRows();
    window.RefreshListSummary();
    QCoreApplication::processEvents();
}

struct Timing
{
    std::vector<double> command;
    std::vector<double> repaint;
};

// Times command, then the events it leaves behind (layout and paint).
void Measure(Timing& timing, const std::function<void()>& command)
{
    QElapsedTimer timer;
    timer.start();
    command();
    timing.command.push_back(timer.nsecsElapsed() / 1e9);
    timer.restart();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    timing.repaint.push_back(timer.nsecsElapsed() / 1e9);
}

void Report(const char* name, const Timing& timing, int rowsLeft, int expected)
{
    const QByteArray base = QByteArray("list_commands.") + name;
    Print((base + ".command_median").constData(), Median(timing.command), "s");
    Print((base + ".command_worst").constData(),
          *std::max_element(timing.command.begin(), timing.command.end()), "s");
    Print((base + ".events_after_median").constData(), Median(timing.repaint), "s");
    if (rowsLeft != expected)
        std::fprintf(stderr, "%s: %d rows left, %d expected\n", name, rowsLeft, expected);
}

// Selects rows 0, 2, 4, ... in one call (row by row, the selection model
// would merge each row into all the ranges before it).
void SelectEveryOther(CReportCtrl* list)
{
    QItemSelection selection;
    const int lastColumn = list->model()->columnCount() - 1;
    for (int r = 0; r < kRows; r += 2)
        selection.append(
            QItemSelectionRange(list->model()->index(r, 0), list->model()->index(r, lastColumn)));
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

QString PlainPath(int i)
{
    return QStringLiteral("/home/ada/Music/Artist %1/Album %2/%3 Track.mp3").arg(i % 97).arg(i % 500).arg(i);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TestEnv::Isolate();
    int status = 0;
    {
        QApplication app(argc, argv);
        const QStringList args = app.arguments();
        const QString work = args.size() > 1
                                 ? QDir(args[1]).absolutePath()
                                 : QDir::temp().filePath(QStringLiteral("tarnwick-bench-list-commands"));
        const int runs = std::max(1, args.size() > 2 ? args[2].toInt() : 3);
        if (!MakeFiles(work)) {
            std::fprintf(stderr, "cannot make the files in %s\n", qPrintable(work));
            status = 1;
        } else {
            CKovaApp::StartServices();
            CKovaDlg::SetExitFunction([](int) {});
            g_Settings.LastDir.clear();
            auto window = std::make_unique<CKovaDlg>();
            window->resize(1280, 800);
            window->show();
            QCoreApplication::processEvents();
            CReportCtrl* list = window->List();

            Timing selectAll, removeHalf, duplicates, dead, toBottom, removeAll;
            int left[6] = {};
            for (int run = 0; run < runs; ++run) {
                Fill(*window, PlainPath);
                Measure(selectAll, [&] { window->OnListSelectAll(); });
                left[0] = list->CountRowsIn(ROW_SELECTED);

                Fill(*window, PlainPath);
                SelectEveryOther(list);
                Measure(removeHalf, [&] { window->OnListRemoveSelected(); });
                left[1] = list->GetItemCount();

                // Every path twice: the copies of the second half repeat the first.
                Fill(*window, [](int i) { return PlainPath(i % (kRows / 2)); });
                Measure(duplicates, [&] { window->OnListRemoveDuplicates(); });
                left[2] = list->GetItemCount();

                Fill(*window, [&work](int i) { return FilePath(work, i); });
                for (int i = 0; i < kRows; i += 10)
                    QFile::remove(FilePath(work, i));
                Measure(dead, [&] { window->OnListRemoveDead(); });
                left[3] = list->GetItemCount();
                for (int i = 0; i < kRows; i += 10)
                    MakeEmptyFile(FilePath(work, i));

                Fill(*window, PlainPath);
                list->ApplyRowState(0, ROW_SELECTED | ROW_FOCUSED);
                Measure(toBottom, [&] { window->OnListMoveToBottom(); });
                left[4] = list->GetCellText(kRows - 1, COL_TITLE) == QStringLiteral("Title 0") ? kRows : 0;

                Fill(*window, PlainPath);
                Measure(removeAll, [&] { window->OnListRemoveAll(); });
                left[5] = list->GetItemCount();
            }
            Print("list_commands.rows", kRows, "rows");
            Report("select_all", selectAll, left[0], kRows);
            Report("remove_selected_half", removeHalf, left[1], kRows / 2);
            Report("remove_duplicates_50000", duplicates, left[2], kRows / 2);
            Report("remove_dead_10_percent", dead, left[3], kRows - kRows / 10);
            Report("move_to_bottom", toBottom, left[4], kRows);
            Report("remove_all", removeAll, left[5], 0);
            window.reset();
        }
    }
    TestEnv::Cleanup();
    return status;
}
