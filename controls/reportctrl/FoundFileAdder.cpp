// Adding a found file to the file list.
#include "FoundFileAdder.h"

#include "CReportCtrl.h"
#include "HostHooks.h"
#include "ReportFileRow.h"
#include "StreamReader.h"

int AddFoundFile(CReportCtrl& list, mpg123_handle_struct* handle, const FoundFile& file, int& iconCache,
                 const AddFoundFileHooks& hooks)
{
    if (hooks.setTitle) {
        hooks.setTitle(QStringLiteral("Reading  ") + file.strPath);
    }
    FileRowData data = ReadFoundFile(handle, file);
    if (!data.strTrouble.isEmpty()) {
        if (hooks.showTrouble) {
            hooks.showTrouble(data.strTrouble);
        } else {
            ShowHostMessage(data.strTrouble, MessageIcon::Error);
        }
    }
    if (iconCache == -1 && hooks.iconIndexOf) {
        iconCache = hooks.iconIndexOf(file.strPath);
    }
    const bool durationKnown = data.bDurationKnown;
    ReportFilledRow row = FilledRowOf(std::move(data), iconCache);
    if (hooks.onAppended) {
        row.onAppended = [&hooks, durationKnown](int index, const CAudioFileInfo* record) {
            hooks.onAppended(index, *record, durationKnown);
        };
    }
    return list.AppendFilledRow(std::move(row));
}

int AddFoundFile(CReportCtrl& list, CFileListTotals& totals, const FoundFile& file, int& iconCache,
                 AddFoundFileHooks hooks)
{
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
