// The file list's header.
#include "ReportHeaderView.h"

#include "ReportListModel.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

namespace {

// Header images are painted at 16 × 16 pixels, with a 4-pixel gap between the image and the
// heading text.
constexpr int kImageSize = 16;
constexpr int kImageGap = 4;

} // namespace

ReportHeaderView::ReportHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void ReportHeaderView::SetImages(const QList<QIcon>& images)
{
    // The whole viewport is repainted because any section may refer to any index in the new list.
    m_images = images;
    viewport()->update();
}

int ReportHeaderView::DividerAt(int x) const
{
    // visualIndexAt gives -1 when x lies past the last section, so there is no divider there.
    const int visual = visualIndexAt(x);
    if (visual < 0)
        return -1;
    const int logical = logicalIndex(visual);
    const int left = sectionViewportPosition(logical);
    // The grip margin is the width, in pixels on each side of a section boundary, that counts as
    // the divider.
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    // Near the right edge of the section under x, the divider is that section's own. For example,
    // left 100, size 80 and grip 4 make any x above 176 count.
    if (x > left + sectionSize(logical) - grip)
        return logical;
    if (x < left + grip) {
        // The divider at a section's left edge belongs to the shown section in front.
        for (int v = visual - 1; v >= 0; --v) {
            const int before = logicalIndex(v);
            if (!isSectionHidden(before))
                return before;
        }
    }
    return -1;
}

void ReportHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    // The option is taken from the header's own state and then loses its icon and sort indicator,
    // so the style draws neither and the image from m_images takes their place.
    initStyleOptionForIndex(&opt, logicalIndex);
    opt.rect = rect;
    opt.icon = QIcon();
    opt.sortIndicator = QStyleOptionHeader::None;

    int image = -1;
    bool onLeft = false;
    // Without a model, or for an unknown column, the section is painted with no image.
    if (m_listModel && m_listModel->IsColumn(logicalIndex)) {
        image = m_listModel->Column(logicalIndex).headerImage;
        onLeft = m_listModel->Column(logicalIndex).imageOnLeft;
    }
    // A negative or out-of-range index, or a null icon, also means no image.
    const bool hasImage = image >= 0 && image < m_images.size() && !m_images.at(image).isNull();

    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    QStyleOptionHeader label = opt;
    label.rect = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
    QRect imageRect;
    if (hasImage) {
        // The image is centred vertically in the section.
        const int top = rect.top() + (rect.height() - kImageSize) / 2;
        if (onLeft) {
            // On the left, the image takes the label's left edge and the label starts after the
            // image plus the gap. On the right, the mirror applies.
            imageRect = QRect(label.rect.left(), top, kImageSize, kImageSize);
            label.rect.setLeft(imageRect.right() + 1 + kImageGap);
        } else {
            imageRect = QRect(label.rect.right() - kImageSize + 1, top, kImageSize, kImageSize);
            label.rect.setRight(imageRect.left() - 1 - kImageGap);
        }
    }
    // In a narrow section the image can use up the label's whole width, and then no heading is
    // drawn.
    if (label.rect.width() > 0)
        style()->drawControl(QStyle::CE_HeaderLabel, &label, painter, this);
    // A right-side image that would start left of the section, because the section is narrower
    // than the image, is not painted.
    if (hasImage && imageRect.left() >= rect.left())
        m_images.at(image).paint(painter, imageRect);
    painter->restore();
}

void ReportHeaderView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // x means something only for a horizontal header, and a vertical one looks at x = 0.
        const int x = orientation() == Qt::Horizontal ? event->position().toPoint().x() : 0;
        const int divider = DividerAt(x);
        if (divider >= 0) {
            emit DividerPressed(divider);
            // A press on a hidden section's divider is consumed here, so the base handler starts
            // no resize. Every other press still reaches the base handler.
            if (isSectionHidden(divider)) {
                event->accept();
                return;
            }
        }
    }
    QHeaderView::mousePressEvent(event);
}

void ReportHeaderView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int divider = DividerAt(event->position().toPoint().x());
        if (divider >= 0) {
            // A divider double click is reported and consumed, so the base handler never sees it.
            emit DividerDoubleClicked(divider);
            event->accept();
            return;
        }
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

void ReportHeaderView::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu asked from the keyboard carries no point inside the header.
    if (event->reason() != QContextMenuEvent::Mouse) {
        event->ignore();
        return;
    }
    // Only points inside the viewport are reported. The event is accepted either way, so it never
    // goes on to the parent.
    if (viewport()->rect().contains(event->pos()))
        emit MenuRequested(event->pos());
    event->accept();
}
