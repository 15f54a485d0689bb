// Fuzz target: the file list's stored "Column" and "SortEx" blocks. The
// first byte picks the column count the "SortEx" block is read for.
#include "ReportLayoutBlocks.h"

#include <QByteArray>

#include <cstdlib>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int columnCount = data[0] % 24;
    const QByteArray block(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const std::vector<int> defaults = DefaultListColumnWidths();
    const std::vector<ReportColumnLayout> columns = ReadColumnBlock(block, defaults);
    if (columns.size() != defaults.size() || !columns[0].shown || !columns[1].shown)
        std::abort();
    for (const ReportColumnLayout& column : columns) {
        if (column.width < kMinStoredWidth || column.width > kMaxStoredWidth)
            std::abort();
    }
    // What was read is stored and read back unchanged.
    if (ReadColumnBlock(BuildColumnBlock(columns), defaults) != columns)
        std::abort();

    const std::vector<ColumnSortInfo> keys = ReadSortBlock(block, columnCount);
    if (keys.empty() || keys.size() > 6)
        std::abort();
    std::set<int> seen;
    for (const ColumnSortInfo& key : keys) {
        if ((columnCount > 0 && (key.nColumn < 0 || key.nColumn >= columnCount)) ||
            !seen.insert(key.nColumn).second)
            std::abort();
    }
    if (ReadSortBlock(BuildSortBlock(keys), columnCount) != keys)
        std::abort();
    return 0;
}
