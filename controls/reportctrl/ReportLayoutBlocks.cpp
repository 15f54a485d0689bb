// The stored "Column" and "SortEx" blocks of the file list.
#include "ReportLayoutBlocks.h"

#include "ListColumns.h"

#include <QtEndian>
#include <algorithm>

namespace {

// Each record is two int32 fields, so eight bytes.
constexpr qsizetype kRecordBytes = 8;

void AppendInt(QByteArray& block, int32_t value)
{
    char bytes[4];
    // The bytes are little-endian whatever the host, so a stored block reads back the same on any
    // platform.
    qToLittleEndian(value, bytes);
    block.append(bytes, 4);
}

int32_t IntAt(const QByteArray& block, qsizetype offset)
{
    // The caller must keep offset + 4 within the block. Both readers only read inside whole
    // records.
    return qFromLittleEndian<int32_t>(block.constData() + offset);
}

} // namespace

QByteArray BuildColumnBlock(const std::vector<ReportColumnLayout>& columns)
{
    QByteArray block;
    block.reserve(static_cast<qsizetype>(columns.size()) * kRecordBytes);
    for (const ReportColumnLayout& c : columns) {
        AppendInt(block, c.shown ? 1 : 0);
        AppendInt(block, c.width);
    }
    return block;
}

std::vector<ReportColumnLayout> ReadColumnBlock(const QByteArray& block,
                                                const std::vector<int>& defaultWidths)
{
    // Integer division drops a trailing partial record, so a 20-byte block gives 2 records.
    const qsizetype records = block.size() / kRecordBytes;
    // The result is sized by the defaults, so records beyond the last default column are ignored.
    std::vector<ReportColumnLayout> columns(defaultWidths.size());
    for (size_t c = 0; c < columns.size(); ++c) {
        ReportColumnLayout& column = columns[c];
        column.width = defaultWidths[c];
        if (static_cast<qsizetype>(c) < records) {
            const qsizetype at = static_cast<qsizetype>(c) * kRecordBytes;
            column.shown = IntAt(block, at) != 0;
            const int32_t width = IntAt(block, at + 4);
            if (width >= kMinStoredWidth && width <= kMaxStoredWidth)
                column.width = width;
        }
        // Columns 0 and 1 are shown whatever their stored flag says.
        if (c < 2)
            column.shown = true;
    }
    return columns;
}

QByteArray BuildSortBlock(const std::vector<ColumnSortInfo>& keys)
{
    QByteArray block;
    block.reserve(static_cast<qsizetype>(keys.size()) * kRecordBytes);
    for (const ColumnSortInfo& key : keys) {
        AppendInt(block, key.nColumn);
        // bAscending is written as it stands, with no normalising to 0 or 1 on this side.
        AppendInt(block, key.bAscending);
    }
    return block;
}

std::vector<ColumnSortInfo> ReadSortBlock(const QByteArray& block, int columnCount)
{
    std::vector<ColumnSortInfo> keys;
    const qsizetype records = block.size() / kRecordBytes;
    // Reading stops once kMaxSortKeys keys are kept, even if more records follow.
    for (qsizetype r = 0; r < records && static_cast<int>(keys.size()) < kMaxSortKeys; ++r) {
        const int32_t column = IntAt(block, r * kRecordBytes);
        const int32_t ascending = IntAt(block, r * kRecordBytes + 4);
        if (column < 0 || column >= columnCount)
            continue;
        // The first key for a column wins. For example, with 18 columns the records (3,1), (3,0),
        // (99,1) give only {3, 1}.
        if (std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return k.nColumn == column; }))
            continue;
        keys.push_back(ColumnSortInfo{column, ascending != 0 ? 1 : 0});
    }
    if (keys.empty())
        keys.push_back(ColumnSortInfo{0, 1});
    return keys;
}

std::vector<int> DefaultListColumnWidths()
{
    std::vector<int> widths;
    // The widths follow kListColumns order, which is the column order the readers expect.
    for (const ListColumnInfo& c : kListColumns)
        widths.push_back(c.width);
    return widths;
}
