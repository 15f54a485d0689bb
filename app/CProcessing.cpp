// The processing dialog.
#include "CProcessing.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Wide enough for a useful part of a long path on one line.
constexpr int kDialogWidth = 480;

} // namespace

CProcessing::CProcessing(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Processing Audio Files..."));
    setModal(false);

    m_wndTitle = new QLabel(this);
    m_wndTitle->setObjectName(QStringLiteral("title"));
    m_wndTitle->setTextFormat(Qt::PlainText);
    // Ignored horizontally so a long path never widens the dialog.
    m_wndTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_wndTitle->setMinimumHeight(m_wndTitle->fontMetrics().height());

    // A range of 0..0 makes the bar a busy indicator without values.
    m_wndProgress = new QProgressBar(this);
    m_wndProgress->setRange(0, 0);
    m_wndProgress->setTextVisible(false);

    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_btnCancel->setEnabled(false);
    connect(m_btnCancel, &QPushButton::clicked, this, &CProcessing::OnCancelLoading);

    auto* row = new QHBoxLayout;
    row->addWidget(m_wndProgress, 1);
    row->addWidget(m_btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_wndTitle);
    layout->addLayout(row);

    setFixedWidth(kDialogWidth);
    setFixedHeight(sizeHint().height());

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CProcessing::OnTimer);
}

void CProcessing::SetTitle(const QString& title)
{
    m_strTitle = title;
    m_wndTitle->setToolTip(title);
    ShowElidedTitle();
}

void CProcessing::Arm(int ms)
{
    m_timer.start(ms);
}

void CProcessing::ShowNow()
{
    m_timer.stop();
    show();
    raise();
}

void CProcessing::Disarm()
{
    m_timer.stop();
    hide();
}

void CProcessing::SetActive(bool active)
{
    m_bActive = active;
    m_bCancelSent = false;
    m_btnCancel->setEnabled(active);
}

void CProcessing::reject()
{
    if (m_bActive)
        OnCancelLoading();
    else
        QDialog::reject();
}

void CProcessing::closeEvent(QCloseEvent* event)
{
    // The dialog goes away when the run has ended, not before.
    if (m_bActive) {
        OnCancelLoading();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CProcessing::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ShowElidedTitle();
}

void CProcessing::OnCancelLoading()
{
    if (!m_bActive || m_bCancelSent)
        return;
    m_bCancelSent = true;
    m_btnCancel->setEnabled(false);
    emit CancelRequested();
}

void CProcessing::OnTimer()
{
    // Disarm stops the timer, which also drops a timeout already queued, so
    // this never runs after a run has ended.
    if (!isVisible())
        show();
}

void CProcessing::ShowElidedTitle()
{
    const int width = m_wndTitle->contentsRect().width();
    m_wndTitle->setText(width > 0 ? m_wndTitle->fontMetrics().elidedText(m_strTitle, Qt::ElideMiddle, width)
                                  : m_strTitle);
}
