// Tests of the about box: its texts, the link targets, the icon, and the
// ways it closes.
#include "CAboutDlg.h"
#include "CHyperLink.h"
#include "MakerLinks.h"
#include "TestGuiMain.h"

#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrl>

namespace {

// True when some pixel of the image is not fully transparent.
bool HasInk(const QImage& image)
{
    // Converting to ARGB32 lets qAlpha read the alpha of any source format; a null image has no
    // pixels and gives false.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) != 0)
                return true;
    return false;
}

// The texts of the box's plain labels (not the links), top to bottom.
QStringList LabelTexts(const QDialog& dialog)
{
    // CHyperLink labels are left out, and so are labels with no text, such as the icon label.
    QList<QLabel*> labels;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (!qobject_cast<CHyperLink*>(label) && !label->text().isEmpty())
            labels << label;
    // Global positions are meaningful only once the dialog is shown. stable_sort keeps
    // findChildren order for labels on the same row.
    std::stable_sort(labels.begin(), labels.end(), [](const QLabel* a, const QLabel* b) {
        return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
    });
    QStringList texts;
    for (const QLabel* label : labels)
        texts << label->text();
    return texts;
}

} // namespace

class TestAboutDlg : public QObject
{
    Q_OBJECT

private slots:
    void textsAndLayout()
    {
        // Showing and waiting for exposure lets the layout settle before geometry is compared.
        CAboutDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("About Tarnwick"));

        const QStringList texts = LabelTexts(dialog);
        // Seven labels: the name, the version, two captions, the thank-you line and two notice
        // lines.
        QCOMPARE(texts.size(), 7);
        QCOMPARE(texts[0], QStringLiteral("Tarnwick"));
        // Only the leading "Version N.N" is checked, so any further numbers or suffix pass.
        QVERIFY2(QRegularExpression(QStringLiteral("^Version \\d+\\.\\d+")).match(texts[1]).hasMatch(),
                 qPrintable(texts[1]));
        QCOMPARE(texts.mid(2),
                 (QStringList{QStringLiteral("Homepage:"), QStringLiteral("Support:"),
                              QStringLiteral("Thanks for using this FREEWARE. We hope you like it."),
                              MakerLinks::NoticeLine1(), MakerLinks::NoticeLine2()}));

        // Each link sits to the right of its caption, on the same line.
        for (const QLabel* caption : dialog.findChildren<QLabel*>()) {
            // Each caption is paired with its link by its text; every other label is skipped.
            const CHyperLink* link = caption->text() == QStringLiteral("Homepage:")  ? dialog.HomepageLink()
                                     : caption->text() == QStringLiteral("Support:") ? dialog.SupportLink()
                                                                                     : nullptr;
            if (!link)
                continue;
            QVERIFY(link->geometry().left() > caption->geometry().right());
            // Centres within 2 pixels of each other count as the same line.
            QVERIFY(qAbs(link->geometry().center().y() - caption->geometry().center().y()) <= 2);
        }

        // A fixed size that shows every text whole.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        // Links are included here, since CHyperLink is a QLabel: no label may be narrower than its
        // size hint, so no text is clipped.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    }

    // The web site opens as itself, the support address as a mail.
    void linkTargets()
    {
        CAboutDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.HomepageLink()->text(), MakerLinks::Homepage());
        QCOMPARE(dialog.HomepageLink()->GetURL(), MakerLinks::Homepage());
        QCOMPARE(dialog.HomepageLink()->toolTip(), MakerLinks::Homepage());
        QCOMPARE(dialog.SupportLink()->text(), MakerLinks::SupportEmail());
        QCOMPARE(dialog.SupportLink()->GetURL(), QStringLiteral("mailto:") + MakerLinks::SupportEmail());
        QCOMPARE(dialog.SupportLink()->toolTip(), QStringLiteral("mailto:") + MakerLinks::SupportEmail());
    }

    // Every address of the maker is on the reserved example domain.
    void addressesOnExampleDomain_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("homepage") << MakerLinks::Homepage();
        QTest::newRow("online support") << MakerLinks::OnlineSupport();
        QTest::newRow("download") << MakerLinks::Download();
        QTest::newRow("support mail") << QStringLiteral("mailto:") + MakerLinks::SupportEmail();
    }
    void addressesOnExampleDomain()
    {
        QFETCH(QString, address);
        const QUrl url(address, QUrl::StrictMode);
        QVERIFY2(url.isValid(), qPrintable(address));
        // For a mailto address the host is the part of the path after '@'; other schemes use the
        // URL's host.
        const QString host =
            url.scheme() == QStringLiteral("mailto") ? url.path().section(QLatin1Char('@'), 1) : url.host();
        QVERIFY2(host == QStringLiteral("example.org") || host.endsWith(QStringLiteral(".example.org")),
                 qPrintable(address));
    }

    void iconIsShown()
    {
        // The dialog is never shown: the icon's pixmap and the window icon are checked as built.
        CAboutDlg dialog;
        const auto* icon = dialog.findChild<QLabel*>(QStringLiteral("appIcon"));
        QVERIFY(icon);
        const QPixmap pixmap = icon->pixmap();
        QVERIFY(!pixmap.isNull());
        QVERIFY(HasInk(pixmap.toImage()));
        QVERIFY(!dialog.windowIcon().isNull());
    }

    // OK and Enter accept, Esc rejects; each closes the box.
    void closes_data()
    {
        QTest::addColumn<int>("key"); // 0: click OK
        QTest::addColumn<int>("result");
        QTest::newRow("OK clicked") << 0 << int(QDialog::Accepted);
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    void closes()
    {
        QFETCH(int, key);
        QFETCH(int, result);
        CAboutDlg dialog;
        QSignalSpy finished(&dialog, &QDialog::finished);
        // open() shows the dialog without blocking, so the test can still send the click or key
        // that closes it.
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (key == 0) {
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            QVERIFY(buttons);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        } else {
            QTest::keyClick(&dialog, Qt::Key(key));
        }
        // Exactly one finished signal must come, carrying the expected result code.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), result);
        QVERIFY(!dialog.isVisible());
    }
};

TARNWICK_TEST_GUI_MAIN(TestAboutDlg)
#include "tst_aboutdlg.moc"
