// Tests of the compiled-in icons and of the help page beside the programs.
#include "TestGuiMain.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QSvgRenderer>

namespace {

// Number of pixels of the image that are not fully transparent.
int InkedPixels(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            count += qAlpha(argb.pixel(x, y)) != 0;
    return count;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    // Each image is compiled in, is valid SVG for Qt's renderer, and draws
    // something at toolbar and at menu size; the "no sort" image draws
    // nothing, so an unsorted header shows no mark.
    void icons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("blank");
        for (const char* name : {"org.example.Tarnwick", "add-files", "add-folder", "add-folder-tree",
                                 "options", "download", "help", "about", "sort-ascending", "sort-descending"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
        QTest::newRow("sort-none") << QStringLiteral("sort-none") << true;
    }
    void icons()
    {
        QFETCH(QString, name);
        QFETCH(bool, blank);
        const QString path = QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        const QIcon icon(path);
        for (const int size : {48, 16}) {
            const QImage image = icon.pixmap(size, size).toImage();
            QCOMPARE(image.size(), QSize(size, size));
            if (blank)
                QCOMPARE(InkedPixels(image), 0);
            else
                QVERIFY2(InkedPixels(image) > size,
                         qPrintable(QStringLiteral("%1 at %2").arg(name).arg(size)));
        }
    }

    // The help page is copied beside the programs, where Help Content opens it.
    void helpPageBesideProgram()
    {
        QFile page(TestEnv::BinDir() + QStringLiteral("/Help.html"));
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
        const QString text = QString::fromUtf8(page.readAll());
        QVERIFY(text.startsWith(QStringLiteral("<!DOCTYPE html>")));
        QVERIFY(text.contains(QStringLiteral("<title>Tarnwick Help</title>")));
    }
};

TARNWICK_TEST_GUI_MAIN(TestResources)
#include "tst_resources.moc"
