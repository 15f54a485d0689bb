// The about box.
#include "CAboutDlg.h"

#include "CHyperLink.h"
#include "MakerLinks.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The icon's side in pixels; MakeHeader both draws the pixmap at this size and fixes the label to
// it, so the label never crops or pads the image.
constexpr int kIconSize = 48;

// A horizontal rule; the box puts one below the header and one below the link grid.
QFrame* SunkenLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Plain text format shows the text as is, so any markup in the notice lines stays literal.
QLabel* CentredLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The icon with the name and version beside it.
QLayout* MakeHeader(QWidget* parent)
{
    auto* icon = new QLabel(parent);
    icon->setObjectName(QStringLiteral("appIcon"));
    icon->setPixmap(QIcon(QString::fromLatin1(CAboutDlg::kIconPath)).pixmap(kIconSize, kIconSize));
    icon->setFixedSize(kIconSize, kIconSize);

    auto* name = new QLabel(QStringLiteral("Tarnwick"), parent);
    name->setObjectName(QStringLiteral("appName"));
    QFont big = name->font();
    // The name is half again as large as the label's default font, in bold: a 9-point default
    // becomes 13.5 points.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    name->setFont(big);

    auto* version = new QLabel(QStringLiteral("Version ") + QStringLiteral(TARNWICK_VERSION), parent);
    version->setObjectName(QStringLiteral("appVersion"));

    // The stretches above and below centre the name and version vertically beside the icon.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch();
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addStretch();

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(icon);
    // Stretch factor 1 gives the text column any spare width, so the fixed-size icon stays at the
    // left edge.
    header->addLayout(texts, 1);
    return header;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Tarnwick"));
    // A box of fixed size: a close button, no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QString::fromLatin1(kIconPath)));

    // Caption and target are set apart: the homepage link opens the address it shows, while the
    // support link shows the bare address but opens the mailto form.
    m_wndHomepage = new CHyperLink(MakerLinks::Homepage(), this);
    m_wndHomepage->setObjectName(QStringLiteral("homepageLink"));
    m_wndHomepage->SetURL(MakerLinks::Homepage());
    m_wndSupport = new CHyperLink(MakerLinks::SupportEmail(), this);
    m_wndSupport->setObjectName(QStringLiteral("supportLink"));
    m_wndSupport->SetURL(MakerLinks::SupportMailto());

    auto* links = new QGridLayout;
    // The 12-pixel left margin indents the links against the header and rules.
    links->setContentsMargins(12, 0, 0, 0);
    links->setHorizontalSpacing(12);
    links->addWidget(new QLabel(QStringLiteral("Homepage:"), this), 0, 0);
    links->addWidget(m_wndHomepage, 0, 1, Qt::AlignLeft);
    links->addWidget(new QLabel(QStringLiteral("Support:"), this), 1, 0);
    links->addWidget(m_wndSupport, 1, 1, Qt::AlignLeft);
    // Only the link column stretches, so the captions keep their natural width and the links stay
    // left-aligned.
    links->setColumnStretch(1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setCenterButtons(true);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // Accepting ends exec(); the box has no Cancel button, so OK is its only way to accept.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 14);
    layout->setSpacing(8);
    layout->addLayout(MakeHeader(this));
    layout->addWidget(SunkenLine(this));
    layout->addLayout(links);
    layout->addWidget(SunkenLine(this));
    layout->addWidget(
        CentredLabel(QStringLiteral("Thanks for using this FREEWARE. We hope you like it."), this));
    layout->addSpacing(4);
    layout->addWidget(CentredLabel(MakerLinks::NoticeLine1(), this));
    layout->addWidget(CentredLabel(MakerLinks::NoticeLine2(), this));
    layout->addSpacing(6);
    layout->addWidget(buttons);
    // The box keeps the size its contents ask for.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
