// Adding a found file to the file list.
#include "FoundFileAdder.h"

#include "CReportCtrl.h"
#include "HostHooks.h"
#include "ReportFileRow.h"
#include "StreamReader.h"

namespace {

// Reads file and makes its row; shows libmpg123 trouble first (after
// beforeTrouble, when given).
ReportFilledRow ReadRow(mpg123_handle_struct* handle, const FoundFile& file, int& iconCache,
                        const AddFoundFileHooks& hooks, const std::function<void()>& beforeTrouble = {})
{
    if (hooks.setTitle) {
        hooks.setTitle(QStringLiteral("Reading  ") + file.strPath);
    }
    FileRowData data = ReadFoundFile(handle, file);
    // The row is still built and returned when trouble is reported.
    if (!data.strTrouble.isEmpty()) {
        if (beforeTrouble) {
            // The batch flushes here, so rows read earlier reach the list before the message
            // shows.
            beforeTrouble();
        }
        if (hooks.showTrouble) {
            hooks.showTrouble(data.strTrouble);
        } else {
            ShowHostMessage(data.strTrouble, MessageIcon::Error);
        }
    }
    // -1 means not yet known. The first path looked up fills the cache, and every later file
    // sharing it reuses that icon.
    if (iconCache == -1 && hooks.iconIndexOf) {
        iconCache = hooks.iconIndexOf(file.strPath);
    }
    // Read before data is moved into the row.
    const bool durationKnown = data.bDurationKnown;
    ReportFilledRow row = FilledRowOf(std::move(data), iconCache);
    if (hooks.onAppended) {
        // A copy: the row may be appended after the caller's hooks are gone.
        row.onAppended = [onAppended = hooks.onAppended, durationKnown](int index,
                                                                        const CAudioFileInfo* record) {
            onAppended(index, *record, durationKnown);
        };
    }
    return row;
}

} // namespace

int AddFoundFile(CReportCtrl& list, mpg123_handle_struct* handle, const FoundFile& file, int& iconCache,
                 const AddFoundFileHooks& hooks)
{
    return list.AppendFilledRow(ReadRow(handle, file, iconCache, hooks));
}

int AddFoundFile(CReportCtrl& list, CFileListTotals& totals, const FoundFile& file, int& iconCache,
                 AddFoundFileHooks hooks)
{
    // Holds totals by reference, so totals must still exist when the row is appended. The duration
    // is added only when it is known.
    hooks.onAppended = [&totals](int index, const CAudioFileInfo& record, bool durationKnown) {
        totals.m_nCurrentRow = index;
        totals.m_nFileCount += 1;
        totals.m_dTotalMB += record.m_dSizeMB;
        if (durationKnown) {
            totals.m_dTotalSeconds += record.m_dDuration;
        }
    };
    return AddFoundFile(list, g_hInfoDecoder, file, iconCache, hooks);
}

FoundFileBatch::FoundFileBatch(CReportCtrl& list, mpg123_handle_struct* handle, AddFoundFileHooks hooks)
    : m_list(list), m_handle(handle), m_hooks(std::move(hooks))
{
    m_rows.reserve(kMaxRows);
}

FoundFileBatch::~FoundFileBatch()
{
    // Rows still held are appended when the batch is destroyed.
    Flush();
}

void FoundFileBatch::Add(const FoundFile& file, int& iconCache)
{
    ReportFilledRow row = ReadRow(m_handle, file, iconCache, m_hooks, [this] { Flush(); });
    if (m_rows.empty()) {
        // The age clock starts with each batch's first row, and it is checked only when a row is
        // added.
        m_age.start();
    }
    m_rows.push_back(std::move(row));
    // A batch is flushed when it reaches kMaxRows rows or its oldest row is kMaxAgeMs old.
    if (static_cast<int>(m_rows.size()) >= kMaxRows || m_age.elapsed() >= kMaxAgeMs) {
        Flush();
    }
}

int FoundFileBatch::Flush()
{
    if (m_rows.empty()) {
        return 0;
    }
    std::vector<ReportFilledRow> rows;
    // swap leaves m_rows empty, ready for the next batch, before the rows are appended.
    rows.swap(m_rows);
    m_rows.reserve(kMaxRows);
    return m_list.AppendFilledRows(std::move(rows));
}
