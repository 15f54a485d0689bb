// Adding a found file to the file list: the file is read completely on the
// calling thread (the loader), then its row is appended, filled, given its
// record and counted in the totals in one call carried out on the UI thread,
// so sorting, moving or removing rows meanwhile can never mix up rows.
#pragma once

#include "InformationReader.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <vector>

class CReportCtrl;
struct ReportFilledRow;
struct mpg123_handle_struct;

// The file list's totals. Written only on the UI thread (by the append and
// by the list commands), read there by the status bar.
struct CFileListTotals
{
    int m_nCurrentRow = -1; // the row appended last
    int m_nFileCount = 0;   // rows added, usable or not
    double m_dTotalMB = 0;
    double m_dTotalSeconds = 0; // of the files whose stream libmpg123 read
};

struct AddFoundFileHooks
{
    // The image index of a file's small icon; asked once per batch. Called
    // on the loader thread: it must carry the look-up to the UI thread.
    std::function<int(const QString& path)> iconIndexOf;
    // Sets the processing dialog's title (from the loader thread).
    std::function<void(const QString& title)> setTitle;
    // Shows a "Trouble with mpg123" text and waits for the box to close
    // (from the loader thread); unset, the host's message box hook shows it.
    std::function<void(const QString& text)> showTrouble;
    // Runs on the UI thread inside the append, once the row is in place: the
    // place to count the file in the window's totals. durationKnown tells
    // whether the record's duration counts toward the total seconds.
    std::function<void(int row, const CAudioFileInfo& record, bool durationKnown)> onAppended;
};

// Reads file with the libmpg123 handle (one per thread: a handle is not
// shared) and appends its row at the end of list. iconCache: -1 at the start
// of a batch, then the batch's icon. libmpg123 trouble is shown through the
// host's message box (the loader waits for it). Returns the new row, or -1
// when the load was stopped (nothing added).
int AddFoundFile(CReportCtrl& list, mpg123_handle_struct* handle, const FoundFile& file, int& iconCache,
                 const AddFoundFileHooks& hooks);

// As above with the information reader's own handle, counting into totals.
int AddFoundFile(CReportCtrl& list, CFileListTotals& totals, const FoundFile& file, int& iconCache,
                 AddFoundFileHooks hooks = {});

// Adds found files as AddFoundFile does, but hands the rows to the UI thread
// in batches: one carried-over call for up to kMaxRows rows or kMaxAgeMs of
// reading, whichever comes first. A call per file would make the loader and
// the UI thread wait for each other 20,000 times for 20,000 files. Rows
// keep their order; the rows read before a file's libmpg123 trouble are
// appended before its box shows. Use on one thread; Flush at the end (the
// destructor flushes what is left).
class FoundFileBatch
{
public:
    static constexpr int kMaxRows = 64;
    static constexpr int kMaxAgeMs = 50;

    FoundFileBatch(CReportCtrl& list, mpg123_handle_struct* handle, AddFoundFileHooks hooks);
    ~FoundFileBatch();
    FoundFileBatch(const FoundFileBatch&) = delete;
    FoundFileBatch& operator=(const FoundFileBatch&) = delete;

    // Reads file; its row goes with the batch. iconCache as for AddFoundFile.
    void Add(const FoundFile& file, int& iconCache);
    // Appends the rows read so far → how many were appended (0 when the
    // load was stopped: they are dropped).
    int Flush();

private:
    CReportCtrl& m_list;
    mpg123_handle_struct* m_handle;
    AddFoundFileHooks m_hooks;
    std::vector<ReportFilledRow> m_rows;
    QElapsedTimer m_age; // since the batch's first row
};
