// The file list control: columns, hidden columns kept at the left, fitting
// and scrolling columns into view.
#include "CReportCtrl.h"
#include "ListColumns.h"
#include "RedrawOff.h"
#include "ReportHeaderView.h"
#include "ReportListModel.h"

#include <QScrollBar>
#include <algorithm>

namespace {

int FormatOf(ColumnAlign align)
{
    return align == ColumnAlign::Right ? COLFMT_RIGHT : COLFMT_LEFT;
}

} // namespace

// Columns can be added only on the UI thread, and only at an index from 0 to the column count;
// anything else returns -1. Any open edit is committed first.
int CReportCtrl::AddColumn(int index, const QString& heading, int format, int width, int subItem)
{
    Q_UNUSED(subItem); // a column's cells are addressed by its index
    if (RefuseOffThread("AddColumn") || index < 0 || index > m_model->Columns())
        return -1;
    CloseEditor(true);
    // The index is checked again after the commit, because the commit first sends
    // WM_LIST_CELL_EDITED to the owner.
    if (index > m_model->Columns())
        return -1;
    if (m_model->InsertColumn(index, heading, format) < 0)
        return -1;
    ReportColumnInfo info;
    // A saved width of 0 means none was given; showing the column later then falls back to the
    // header's default section size.
    info.m_nSavedWidth = width >= 0 ? width : 0;
    m_aColumns.insert(m_aColumns.begin() + index, info);
    // Editable column indexes at or after index move up by one. For example, {2, 5} with an insert
    // at 3 becomes {2, 6}.
    for (unsigned& c : m_aEditableColumns) {
        if (c >= static_cast<unsigned>(index))
            ++c;
    }
    if (width >= 0)
        m_header->resizeSection(index, width);

    // A new column never lands in front of the hidden ones.
    const int hidden = static_cast<int>(std::count_if(m_aColumns.begin(), m_aColumns.end(),
                                                      [](const ReportColumnInfo& c) { return !c.m_bShown; }));
    // Hidden sections fill visual positions 0..hidden-1. For example, with 2 hidden columns, a
    // column inserted at index 0 lands at visual 0 and is moved to visual 2.
    if (hidden > 0 && m_header->visualIndex(index) < hidden) {
        // This flag makes OnSectionMoved ignore the control's own move instead of treating it as a
        // user drag.
        m_bMovingSections = true;
        m_header->moveSection(m_header->visualIndex(index), hidden);
        m_bMovingSections = false;
    }
    return index;
}

bool CReportCtrl::DeleteColumn(int column)
{
    if (RefuseOffThread("DeleteColumn") || !m_model->IsColumn(column))
        return false;
    // Committing the edit can also run the owner's handler before the column goes.
    CloseEditor(true);
    if (!m_model->RemoveColumn(column))
        return false;
    m_aColumns.erase(m_aColumns.begin() + column);
    // The deleted column's editable entry is dropped first, and the later indexes then shift down.
    // For example, {1, 4} with column 1 deleted becomes {3}.
    std::erase(m_aEditableColumns, static_cast<unsigned>(column));
    for (unsigned& c : m_aEditableColumns) {
        if (c > static_cast<unsigned>(column))
            --c;
    }
    return true;
}

void CReportCtrl::InsertListColumns(const std::vector<ReportColumnLayout>& layout)
{
    for (const ListColumnInfo& c : kListColumns) {
        const size_t i = static_cast<size_t>(c.index);
        // Layout entries are looked up by the list column's own index; a missing entry gives the
        // built-in width.
        const int width = i < layout.size() ? layout[i].width : c.width;
        AddColumn(m_model->Columns(), QString::fromLatin1(c.header), FormatOf(c.align), width);
    }
    // Columns are hidden only after all of them exist. Widths were already passed to AddColumn, so
    // hidden columns keep theirs as saved width.
    for (const ListColumnInfo& c : kListColumns) {
        const size_t i = static_cast<size_t>(c.index);
        if (i < layout.size() && !layout[i].shown)
            SetColumnShown(c.index, false);
    }
}

std::vector<ReportColumnLayout> CReportCtrl::ColumnLayout() const
{
    std::vector<ReportColumnLayout> layout;
    // There is one entry per column, in logical order rather than header order.
    for (int c = 0; c < m_model->Columns(); ++c) {
        const bool shown = IsColumnShown(c);
        layout.push_back({shown, shown ? GetColumnWidth(c) : GetHiddenWidth(c)});
    }
    return layout;
}

bool CReportCtrl::SetColumnShown(int column, bool shown)
{
    if (RefuseOffThread("SetColumnShown") || !m_model->IsColumn(column))
        return false;
    CloseEditor(true);
    ReportColumnInfo& info = m_aColumns[static_cast<size_t>(column)];
    // Hiding a hidden column again would lose its saved width.
    if (info.m_bShown == shown)
        return true;

    const RedrawOff redraw(this);
    m_bMovingSections = true;
    if (!shown) {
        // The width is saved before hiding, because a hidden section reports no useful size. The
        // section then moves to the far left, where the hidden columns are kept.
        info.m_nSavedWidth = m_header->sectionSize(column);
        m_header->moveSection(m_header->visualIndex(column), 0);
        m_header->setSectionHidden(column, true);
        info.m_bShown = false;
    } else {
        // A column shown again goes to the rightmost visual place.
        m_header->moveSection(m_header->visualIndex(column), m_header->count() - 1);
        m_header->setSectionHidden(column, false);
        info.m_bShown = true;
        m_header->resizeSection(column,
                                info.m_nSavedWidth > 0 ? info.m_nSavedWidth : m_header->defaultSectionSize());
    }
    m_bMovingSections = false;
    return true;
}

bool CReportCtrl::IsColumnShown(int column) const
{
    return m_model->IsColumn(column) && m_aColumns[static_cast<size_t>(column)].m_bShown;
}

int CReportCtrl::GetHiddenWidth(int column) const
{
    return m_model->IsColumn(column) ? m_aColumns[static_cast<size_t>(column)].m_nSavedWidth : 0;
}

int CReportCtrl::GetColumnTotal() const
{
    // Called from a worker, this gives 0 when the carried-over call gives up.
    return OnUi(0, [&](Caller) { return m_header->count(); });
}

int CReportCtrl::GetColumnWidth(int column) const
{
    if (!IsColumnShown(column))
        return 0;
    return m_header->sectionSize(column);
}

bool CReportCtrl::SetColumnWidth(int column, int width)
{
    if (RefuseOffThread("SetColumnWidth") || !IsColumnShown(column) || width < 0)
        return false;
    m_header->resizeSection(column, width);
    return true;
}

void CReportCtrl::FitColumn(int column)
{
    if (RefuseOffThread("FitColumn"))
        return;
    m_model->Announce();
    if (column == -1) {
        for (int c = 0; c < m_model->Columns(); ++c) {
            if (IsColumnShown(c))
                resizeColumnToContents(c);
        }
        return;
    }
    if (IsColumnShown(column))
        resizeColumnToContents(column);
}

void CReportCtrl::ScrollColumnIntoView(int column)
{
    if (RefuseOffThread("ScrollColumnIntoView") || !m_model->IsColumn(column))
        return;
    const int left = m_header->sectionPosition(column);
    const int right = left + m_header->sectionSize(column);
    const int width = viewport()->width();
    QScrollBar* bar = horizontalScrollBar();
    const int pos = bar->value();
    int delta;
    // If the column fits in the viewport and does not start left of it, only a clipped right edge
    // needs scrolling. For example, with left 300, right 500, width 400 and pos 0, delta is 100
    // and the view shows 100..500.
    if (right - left <= width && left - pos >= 0) {
        if (right - pos <= width)
            return;
        delta = right - pos - width;
    } else {
        // A column wider than the viewport, or one starting left of it, is aligned to its left
        // edge.
        delta = left - pos;
    }
    bar->setValue(pos + delta);
}

void CReportCtrl::OnSectionMoved(int logical, int oldVisual, int newVisual)
{
    Q_UNUSED(oldVisual);
    if (m_bMovingSections)
        return;
    // The end of a header drag by the user.
    CloseEditor(false);
    const int hidden = static_cast<int>(std::count_if(m_aColumns.begin(), m_aColumns.end(),
                                                      [](const ReportColumnInfo& c) { return !c.m_bShown; }));
    // A shown column dropped among the hidden ones is pushed back to just after them. For example,
    // with 2 hidden columns, a drop at visual 1 goes to visual 2.
    if (IsColumnShown(logical) && newVisual < hidden) {
        m_bMovingSections = true;
        m_header->moveSection(newVisual, hidden);
        m_bMovingSections = false;
    }
}
