// The file list's table model.
#include "ReportListModel.h"

#include "AudioFileInfo.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

namespace {

QColor ToQColor(COLORREF c)
{
    // COLORREF is split into its red, green and blue bytes with the Windows channel macros.
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

Qt::Alignment AlignmentOf(int format)
{
    // The column format picks the horizontal alignment, left unless right or centre. The text is
    // always centred vertically.
    switch (format) {
    case COLFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case COLFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Above this many separate runs, removing flagged rows run by run would move
// the row store once per run; a single compaction with a reset is cheaper.
constexpr int kMaxRemovalRuns = 16;

} // namespace

ReportListModel::ReportListModel(QObject* parent) : QAbstractTableModel(parent) {}

ReportListModel::~ReportListModel() = default;

int ReportListModel::rowCount(const QModelIndex& parent) const
{
    // Views see only m_announced rows. Rows stored by AppendRow stay invisible until Announce
    // reports them.
    return parent.isValid() ? 0 : m_announced;
}

int ReportListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Columns();
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    // Rows past m_announced, and unknown columns, give no data even if they are stored.
    if (!index.isValid() || row >= m_announced || !IsColumn(column))
        return {};
    const ReportRow& r = Row(row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return r.texts.GetString(column);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(AlignmentOf(Column(column).format));
    case Qt::ForegroundRole:
        // A colour vector shorter than the column count gives no brush for the missing columns, so
        // the view's default colour is used.
        if (static_cast<size_t>(column) < r.info->m_aTextColors.size())
            return QBrush(ToQColor(r.info->m_aTextColors[static_cast<size_t>(column)]));
        return {};
    case Qt::BackgroundRole:
        if (static_cast<size_t>(column) < r.info->m_aBackColors.size())
            return QBrush(ToQColor(r.info->m_aBackColors[static_cast<size_t>(column)]));
        return {};
    case Qt::DecorationRole: {
        const int image = Image(row, column);
        // Image index -1, or one outside m_rowImages, means no decoration.
        if (image >= 0 && image < m_rowImages.size())
            return m_rowImages.at(image);
        return {};
    }
    default:
        return {};
    }
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !IsColumn(section))
        return {};
    if (role == Qt::DisplayRole)
        return Column(section).heading;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(AlignmentOf(Column(section).format));
    return {};
}

Qt::ItemFlags ReportListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // There is no ItemIsEditable flag, so the views open no editor of their own.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

ReportRow ReportListModel::MakeRow() const
{
    ReportRow row;
    // A new row starts with one text colour and one background colour per current column.
    row.info = std::make_unique<ReportRowInfo>();
    row.info->m_aTextColors.assign(static_cast<size_t>(Columns()), kWindowTextColor);
    row.info->m_aBackColors.assign(static_cast<size_t>(Columns()), kWindowColor);
    return row;
}

int ReportListModel::AppendRow(ReportRow row)
{
    // No insert notification is sent here, so the row stays pending. For example, with 10
    // announced rows, three appends return 10, 11 and 12 while rowCount stays 10.
    m_rows.push_back(std::move(row));
    return StoredRows() - 1;
}

int ReportListModel::InsertRow(int index, ReportRow row)
{
    // index may equal StoredRows, which means append. Anything outside 0..StoredRows gives -1.
    if (index < 0 || index > StoredRows())
        return -1;
    if (index == StoredRows())
        return AppendRow(std::move(row));
    // Pending rows are announced first, so the inserted index refers to rows the views already
    // know.
    Announce();
    beginInsertRows(QModelIndex(), index, index);
    m_rows.insert(m_rows.begin() + index, std::move(row));
    ++m_announced;
    endInsertRows();
    return index;
}

bool ReportListModel::Announce()
{
    if (!HasPending())
        return false;
    // One notification covers all pending rows. For example, 10 announced and 13 stored reports
    // rows 10..12.
    beginInsertRows(QModelIndex(), m_announced, StoredRows() - 1);
    m_announced = StoredRows();
    endInsertRows();
    return true;
}

void ReportListModel::RemoveRowRange(int first, int last)
{
    if (first < 0 || last >= StoredRows() || first > last)
        return;
    // Pending rows are announced first, so the removed range refers to rows the views know.
    // Afterwards every remaining row counts as announced.
    Announce();
    beginRemoveRows(QModelIndex(), first, last);
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    m_announced = StoredRows();
    endRemoveRows();
}

void ReportListModel::RemoveAllRows()
{
    if (m_rows.empty())
        return;
    Announce();
    beginRemoveRows(QModelIndex(), 0, StoredRows() - 1);
    // Moved out first, so no view can see a half-destroyed store.
    std::vector<ReportRow> gone;
    gone.swap(m_rows);
    m_announced = 0;
    endRemoveRows();
}

std::vector<std::pair<int, int>> ReportListModel::FlaggedRuns(const std::vector<char>& flags, int count)
{
    // The count is clamped to the flag vector's size, so flags past it are never read.
    count = std::min(count, static_cast<int>(flags.size()));
    std::vector<std::pair<int, int>> runs;
    // Collects maximal runs of nonzero flags as inclusive (first, last) pairs. For example, flags
    // 0,1,1,0,1 give (1,2) and (4,4).
    for (int r = 0; r < count;) {
        if (!flags[static_cast<size_t>(r)]) {
            ++r;
            continue;
        }
        int end = r;
        while (end + 1 < count && flags[static_cast<size_t>(end + 1)])
            ++end;
        runs.emplace_back(r, end);
        r = end + 1;
    }
    return runs;
}

bool ReportListModel::RemoveFlaggedRows(const std::vector<char>& remove)
{
    // Pending rows are announced first, so both paths cover every stored row.
    Announce();
    // Rows past the end of remove are kept.
    const int count = std::min(StoredRows(), static_cast<int>(remove.size()));
    const std::vector<std::pair<int, int>> runs = FlaggedRuns(remove, count);
    if (runs.empty())
        return false;
    if (static_cast<int>(runs.size()) <= kMaxRemovalRuns) {
        // Runs are removed from last to first, so the indices of the runs still to be removed stay
        // valid.
        for (auto it = runs.rbegin(); it != runs.rend(); ++it)
            RemoveRowRange(it->first, it->second);
        // false means rows were removed as ranges. true means the model was reset, which drops the
        // views' persistent indexes.
        return false;
    }
    beginResetModel();
    std::vector<ReportRow> kept;
    kept.reserve(m_rows.size());
    for (int r = 0; r < StoredRows(); ++r) {
        // A row is kept when it lies past count or its flag is zero, and its order is kept.
        if (r >= count || !remove[static_cast<size_t>(r)])
            kept.push_back(std::move(m_rows[static_cast<size_t>(r)]));
    }
    std::vector<ReportRow> gone;
    // The old store, holding moved-from and removed rows, is destroyed when the function returns.
    gone.swap(m_rows);
    m_rows.swap(kept);
    m_announced = StoredRows();
    endResetModel();
    return true;
}

// Moves the row at first + order[k] to first + k, and order must hold each of 0..n-1 once. For
// example, first = 5 and order {2,0,1} give new rows 7, 5, 6.
void ReportListModel::Permute(int first, const std::vector<int>& order)
{
    const int n = static_cast<int>(order.size());
    // A block of fewer than two rows, or one reaching past the store, is left alone.
    if (n < 2 || first < 0 || first + n > StoredRows())
        return;
    Announce();
    // Views are told before any row moves, so they can save their state, and layoutChanged follows
    // only after the persistent indexes are remapped.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<ReportRow> moved;
    moved.reserve(static_cast<size_t>(n));
    // Rows are moved out into a temporary and then back, because writing in place would overwrite
    // rows that are still to be read.
    for (int k = 0; k < n; ++k)
        moved.push_back(std::move(m_rows[static_cast<size_t>(first + order[static_cast<size_t>(k)])]));
    for (int k = 0; k < n; ++k)
        m_rows[static_cast<size_t>(first + k)] = std::move(moved[static_cast<size_t>(k)]);

    // Old row first + order[k] is now row first + k.
    std::vector<int> newIndexOf(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        newIndexOf[static_cast<size_t>(order[static_cast<size_t>(k)])] = k;
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    // Persistent indexes inside the block follow their rows, and those outside it stay where they
    // are.
    for (const QModelIndex& index : before) {
        const int row = index.row();
        if (row >= first && row < first + n)
            after.append(this->index(first + newIndexOf[static_cast<size_t>(row - first)], index.column()));
        else
            after.append(index);
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ReportListModel::SetText(int row, int column, const QString& text)
{
    Row(row).texts.Set(column, Columns(), text);
}

int ReportListModel::Image(int row, int column) const
{
    const auto& images = Row(row).images;
    if (column < 0 || static_cast<size_t>(column) >= images.size())
        return -1;
    return images[static_cast<size_t>(column)];
}

void ReportListModel::SetImage(int row, int column, int image)
{
    auto& images = Row(row).images;
    // The image vector is made on first use. A row without one ignores an image of -1 and gets one
    // -1 slot per column otherwise.
    if (images.empty()) {
        if (image < 0)
            return;
        images.assign(static_cast<size_t>(Columns()), -1);
    }
    // A column outside the vector is ignored.
    if (static_cast<size_t>(column) < images.size())
        images[static_cast<size_t>(column)] = image;
}

void ReportListModel::SetOwnerData(int row, CAudioFileInfo* data)
{
    ReportRow& r = Row(row);
    // An owned record is destroyed when another pointer replaces it. The new record is then only
    // pointed at and is not owned by the row.
    if (r.ownedData && r.ownedData.get() != data)
        r.ownedData.reset();
    r.info->m_pOwnerData = data;
}

void ReportListModel::SetOwnedData(int row, std::unique_ptr<CAudioFileInfo> data)
{
    ReportRow& r = Row(row);
    // The pointer is taken before the move, while data still holds it.
    r.info->m_pOwnerData = data.get();
    r.ownedData = std::move(data);
}

void ReportListModel::CellsChanged(int r0, int c0, int r1, int c1)
{
    // The range is clamped to announced rows, because views know nothing of pending ones. An empty
    // or negative range sends no signal.
    r1 = std::min(r1, m_announced - 1);
    if (r0 > r1 || c0 > c1 || r0 < 0 || c0 < 0)
        return;
    emit dataChanged(index(r0, c0), index(r1, c1));
}

int ReportListModel::InsertColumn(int index, const QString& heading, int format)
{
    if (index < 0 || index > Columns())
        return -1;
    // Pending rows are announced first, so the views' row count matches the store while the column
    // changes.
    Announce();
    beginInsertColumns(QModelIndex(), index, index);
    ReportColumn column;
    column.heading = heading;
    column.format = format;
    m_columns.insert(m_columns.begin() + index, column);
    const int count = Columns();
    for (ReportRow& row : m_rows) {
        // Every stored row gets an empty text and default colours at index. Its images grow only
        // if the row already has an image vector.
        row.texts.InsertColumn(index, count);
        row.info->m_aTextColors.insert(row.info->m_aTextColors.begin() + index, kWindowTextColor);
        row.info->m_aBackColors.insert(row.info->m_aBackColors.begin() + index, kWindowColor);
        if (!row.images.empty())
            row.images.insert(row.images.begin() + index, -1);
    }
    endInsertColumns();
    return index;
}

bool ReportListModel::RemoveColumn(int column)
{
    if (!IsColumn(column))
        return false;
    Announce();
    beginRemoveColumns(QModelIndex(), column, column);
    m_columns.erase(m_columns.begin() + column);
    const int count = Columns();
    for (ReportRow& row : m_rows) {
        row.texts.RemoveColumn(column, count);
        auto& text = row.info->m_aTextColors;
        auto& back = row.info->m_aBackColors;
        // Each vector is checked first, because colour and image vectors may be shorter than the
        // column count or empty.
        if (static_cast<size_t>(column) < text.size())
            text.erase(text.begin() + column);
        if (static_cast<size_t>(column) < back.size())
            back.erase(back.begin() + column);
        if (static_cast<size_t>(column) < row.images.size())
            row.images.erase(row.images.begin() + column);
    }
    endRemoveColumns();
    return true;
}

size_t ReportListModel::RowStoreBytes() const
{
    // An estimate made from vector capacities, each row's info and text heap, and one
    // CAudioFileInfo per owned record. The records' own heap memory is not counted.
    size_t bytes = m_rows.capacity() * sizeof(ReportRow);
    for (const ReportRow& row : m_rows) {
        bytes += sizeof(ReportRowInfo) + row.texts.HeapBytes();
        bytes += (row.info->m_aTextColors.capacity() + row.info->m_aBackColors.capacity()) * sizeof(COLORREF);
        bytes += row.images.capacity() * sizeof(int32_t);
        if (row.ownedData)
            bytes += sizeof(CAudioFileInfo);
    }
    return bytes;
}
