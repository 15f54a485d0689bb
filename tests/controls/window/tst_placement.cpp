// Tests of the placement store: the 44-byte record in the profile, round
// trips through normal, maximised and minimised windows, the show override,
// and records from other screen layouts or hand-edited profiles.
#include "AppProfile.h"
#include "CResizeDlg.h"
#include "TestGuiMain.h"
#include "WindowPlacementStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtEndian>
#include <algorithm>
#include <limits>

namespace {

// Every record in these tests and the unnamed show-override value are stored under this section.
const QString kSection = QStringLiteral("Position");
// All tests share this one value name, so init clears it before each test runs.
const QString kMainId = QStringLiteral("{3F9D2A61-C0E8-4B57-A1D3-96E47C25B08F}");

// Converts left, top, right and bottom edges to QRect's left, top, width and height. For example,
// Edges(50, 40, 450, 340) gives QRect(50, 40, 400, 300). Inverted edges such as Edges(400, 300,
// 100, 100) give a negative width and height of -300 and -200.
QRect Edges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// The eleven little-endian fields of a stored record.
QList<int> Fields(const QByteArray& bytes)
{
    // Fields returns an empty list for an empty array.
    QList<int> fields;
    // Only whole groups of 4 bytes are read, and 1 to 3 trailing bytes are dropped. A 44-byte
    // record therefore gives the 11 values that the tests index.
    for (int i = 0; i + 4 <= bytes.size(); i += 4)
        fields << qFromLittleEndian<qint32>(bytes.constData() + i);
    return fields;
}

QByteArray Record(int flags, int showCmd, const QRect& normal)
{
    // The placement starts as a default record. Only the flags, the show command and the normal
    // rectangle are set, so the tests can write records of any content.
    WindowPlacement wp;
    wp.flags = flags;
    wp.showCmd = showCmd;
    wp.rcNormal = EdgeRect::FromQRect(normal);
    return wp.ToBytes();
}

bool Show(QWidget& window)
{
    // The result tells whether the window was exposed. Callers wrap it in QVERIFY, so a test stops
    // if the window system never shows the window.
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

QRect PrimaryScreen()
{
    // The expected centred positions are computed from this geometry, so they follow whatever
    // primary screen the test runs on.
    return QGuiApplication::primaryScreen()->geometry();
}

} // namespace

class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // init runs before every test function and every data row. Writing an empty record and
        // override 0 means no test reads another test's saved placement, and the "missing" row
        // relies on this.
        AppProfile::WriteBinary(kSection, kMainId, QByteArray());
        AppProfile::WriteInt(kSection, QString(), 0);
    }

    void recordLayout()
    {
        WindowPlacement wp;
        wp.flags = WPF_RESTORETOMAXIMIZED;
        wp.showCmd = SW_SHOWMINIMIZED;
        wp.rcNormal = {10, 20, 310, 220};
        const QByteArray bytes = wp.ToBytes();
        // 44 bytes is 11 fields of 4 bytes each.
        QCOMPARE(bytes.size(), 44);
        // The first field holds the record's byte length of 44. It is followed by the flags, the
        // show command, four fields of -1 in a default record, and then the left, top, right and
        // bottom edges.
        QCOMPARE(Fields(bytes), (QList<int>{44, 2, 2, -1, -1, -1, -1, 10, 20, 310, 220}));
        const auto back = WindowPlacement::FromBytes(bytes);
        QVERIFY(back.has_value());
        QCOMPARE(back->rcNormal, wp.rcNormal);
        // FromBytes accepts exactly 44 bytes. One byte fewer, or one more below, gives no value.
        QVERIFY(!WindowPlacement::FromBytes(bytes.left(43)).has_value());
        QVERIFY(!WindowPlacement::FromBytes(bytes + '\0').has_value());
    }

    // Saved from a normal window and loaded into a new one: same client
    // rectangle, so the window does not creep by its title bar.
    void normalRoundTrip()
    {
        {
            // The dialog lives in an inner scope, so it is destroyed before the profile is read
            // back.
            CResizeDlg dlg;
            dlg.m_strPlacementKey = kMainId;
            dlg.setGeometry(120, 90, 420, 310);
            QVERIFY(Show(dlg));
            QVERIFY(dlg.SaveWindowPlacement());
        }
        // The record is read straight from the profile, not through the store.
        const QList<int> fields = Fields(AppProfile::ReadBinary(kSection, kMainId));
        QCOMPARE(fields.size(), 11);
        QCOMPARE(fields.mid(0, 3), (QList<int>{44, 0, SW_SHOWNORMAL}));
        // The geometry (120, 90, 420, 310) is stored as edges: right 120 + 420 = 540 and bottom 90
        // + 310 = 400.
        QCOMPARE(fields.mid(7), (QList<int>{120, 90, 540, 400}));

        CResizeDlg again;
        again.m_strPlacementKey = kMainId;
        // A fresh dialog with the same key picks up the record.
        QVERIFY(again.LoadWindowPlacement());
        QVERIFY(Show(again));
        // The client rectangle comes back unchanged, with no offset for the frame.
        QCOMPARE(again.geometry(), QRect(120, 90, 420, 310));
        QCOMPARE(again.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized), Qt::WindowNoState);
    }

    void maximisedRoundTrip()
    {
        {
            CResizeDlg dlg;
            dlg.m_strPlacementKey = kMainId;
            dlg.setGeometry(100, 80, 300, 200);
            QVERIFY(Show(dlg));
            dlg.showMaximized();
            QTRY_VERIFY(dlg.isMaximized());
            // The save happens while the dialog is maximised, yet the record holds the restore
            // rectangle.
            QVERIFY(dlg.SaveWindowPlacement());
        }
        const QList<int> fields = Fields(AppProfile::ReadBinary(kSection, kMainId));
        QCOMPARE(fields.at(2), SW_SHOWMAXIMIZED);
        // 100 + 300 = 400 and 80 + 200 = 280.
        QCOMPARE(fields.mid(7), (QList<int>{100, 80, 400, 280}));

        CResizeDlg again;
        again.m_strPlacementKey = kMainId;
        QVERIFY(again.LoadWindowPlacement());
        QVERIFY(Show(again));
        // Maximising is applied asynchronously after showing, so the check retries.
        QTRY_VERIFY(again.isMaximized());
        // normalGeometry is the rectangle the window returns to when it is restored.
        QCOMPARE(again.normalGeometry(), QRect(100, 80, 300, 200));
        again.showNormal();
        QTRY_COMPARE(again.geometry(), QRect(100, 80, 300, 200));
    }

    // A window closed while minimised comes back normal, or maximised when
    // it had been maximised before it was minimised.
    void minimisedComesBack_data()
    {
        QTest::addColumn<bool>("maximisedBefore");
        QTest::newRow("from normal") << false;
        QTest::newRow("from maximised") << true;
    }
    void minimisedComesBack()
    {
        QFETCH(bool, maximisedBefore);
        {
            CResizeDlg dlg;
            dlg.m_strPlacementKey = kMainId;
            dlg.setGeometry(60, 70, 320, 240);
            QVERIFY(Show(dlg));
            if (maximisedBefore) {
                dlg.showMaximized();
                // Maximising first sets the state that the restore bit must remember.
                QTRY_VERIFY(dlg.isMaximized());
            }
            dlg.setWindowState(Qt::WindowMinimized); // as the window manager does
            QTRY_VERIFY(dlg.isMinimized());
            QVERIFY(dlg.SaveWindowPlacement());
        }
        const QList<int> fields = Fields(AppProfile::ReadBinary(kSection, kMainId));
        QCOMPARE(fields.at(2), SW_SHOWMINIMIZED);
        // The restore-to-maximised bit is set only when the window was maximised before it was
        // minimised.
        QCOMPARE(fields.at(1), maximisedBefore ? WPF_RESTORETOMAXIMIZED : 0);
        // 60 + 320 = 380 and 70 + 240 = 310.
        QCOMPARE(fields.mid(7), (QList<int>{60, 70, 380, 310}));

        CResizeDlg again;
        again.m_strPlacementKey = kMainId;
        QVERIFY(again.LoadWindowPlacement());
        QVERIFY(Show(again));
        // A minimised record never brings the window back minimised.
        QVERIFY(!again.isMinimized());
        QTRY_COMPARE(again.isMaximized(), maximisedBefore);
        QCOMPARE(again.normalGeometry(), QRect(60, 70, 320, 240));
    }

    // Records from another program or a hand-edited profile: only 3 is
    // maximised, 2, 6, 7 and 11 are minimised (and restore by the
    // restore-to-maximised bit), anything else is normal, never hidden.
    void foreignShowCommands_data()
    {
        QTest::addColumn<int>("showCmd");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("override");
        QTest::addColumn<int>("expected");
        // These locals let the rows compare against named constants rather than raw numbers.
        const int normal = SW_SHOWNORMAL, maximised = SW_SHOWMAXIMIZED, minimised = SW_SHOWMINIMIZED;
        QTest::newRow("hidden") << 0 << 0 << 0 << normal;
        QTest::newRow("normal") << 1 << 0 << 0 << normal;
        QTest::newRow("maximised") << 3 << 0 << 0 << maximised;
        QTest::newRow("show") << 5 << 0 << 0 << normal;
        QTest::newRow("restore") << 9 << 0 << 0 << normal;
        QTest::newRow("huge") << 0x7fffffff << 0 << 0 << normal;
        QTest::newRow("negative") << -3 << 0 << 0 << normal;
        // Minimised without the restore bit comes back normal.
        QTest::newRow("minimised") << 2 << 0 << 0 << normal;
        QTest::newRow("minimised, restore maximised") << 2 << 2 << 0 << maximised;
        // flags 1 is not the restore bit ("flags + 1" would give minimised).
        QTest::newRow("minimised, set-min-position flag") << 2 << 1 << 0 << normal;
        // Flags 7 includes the restore bit 2, so the window comes back maximised.
        QTest::newRow("minimised, all flags") << 2 << 7 << 0 << maximised;
        QTest::newRow("minimize") << 6 << 2 << 0 << maximised;
        QTest::newRow("min no activate") << 7 << 0 << 0 << normal;
        QTest::newRow("force minimize") << 11 << 2 << 0 << maximised;
        // The show override of the section.
        QTest::newRow("override 1 keeps maximised") << 3 << 0 << 1 << maximised;
        // Override 1 keeps the stored command as it is, minimised included, except that hidden
        // becomes normal. Overrides 2, 3 and 4 force normal, maximised and minimised.
        QTest::newRow("override 1 keeps minimised") << 2 << 0 << 1 << minimised;
        QTest::newRow("override 1, hidden is normal") << 0 << 0 << 1 << normal;
        QTest::newRow("override 2 normal") << 3 << 0 << 2 << normal;
        QTest::newRow("override 3 maximised") << 1 << 0 << 3 << maximised;
        QTest::newRow("override 4 minimised") << 1 << 0 << 4 << minimised;
        // An override outside 1 to 4 acts like 0, so the stored maximised command is normalised as
        // usual.
        QTest::newRow("override 9 as none") << 3 << 0 << 9 << maximised;
    }
    void foreignShowCommands()
    {
        QFETCH(int, showCmd);
        QFETCH(int, flags);
        QFETCH(int, override);
        QFETCH(int, expected);
        // These edges are QRect(50, 40, 400, 300), which the last check expects back.
        QVERIFY(AppProfile::WriteBinary(kSection, kMainId, Record(flags, showCmd, Edges(50, 40, 450, 340))));
        QVERIFY(AppProfile::WriteInt(kSection, QString(), override));
        CResizeDlg dlg;
        dlg.m_strPlacementKey = kMainId;
        QVERIFY(dlg.LoadWindowPlacement());
        // The override is kept exactly as read, even 9, which has no effect.
        QCOMPARE(dlg.m_placement.nShowOverride, override);
        // The stored show command is replaced by its normalised value.
        QCOMPARE(dlg.m_placement.wp.showCmd, expected);
        const Qt::WindowStates state = dlg.windowState();
        // A minimised window that restores to maximised may carry both state flags, so the
        // maximised case counts only when the minimised flag is absent.
        QCOMPARE(bool(state & Qt::WindowMaximized) && !(state & Qt::WindowMinimized),
                 expected == SW_SHOWMAXIMIZED);
        QCOMPARE(bool(state & Qt::WindowMinimized), expected == SW_SHOWMINIMIZED);
        // Loading only sets state and geometry; showing is left to the caller.
        QVERIFY(!dlg.isVisible()); // loading never shows the window
        // The restore rectangle is compared where Qt reports one, and the plain geometry
        // otherwise.
        QCOMPARE(dlg.normalGeometry().isValid() ? dlg.normalGeometry() : dlg.geometry(),
                 QRect(50, 40, 400, 300));
    }

    // Rectangles that no screen shows now, empty or inverted ones.
    void rectanglesBroughtIntoView_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<QSize>("expectedSize");
        QTest::addColumn<bool>("centred");
        QTest::newRow("on screen") << Edges(10, 10, 310, 210) << QSize(300, 200) << false;
        // A rectangle still partly on a screen keeps its place, even with a negative origin.
        QTest::newRow("partly on screen") << Edges(-100, -50, 200, 150) << QSize(300, 200) << false;
        // A rectangle off every screen keeps its size but is centred on the primary screen.
        QTest::newRow("far right") << Edges(5000, 100, 5300, 300) << QSize(300, 200) << true;
        QTest::newRow("far up left") << Edges(-4000, -3000, -3700, -2800) << QSize(300, 200) << true;
        // Off screen and larger than the screen: the screen's size.
        QTest::newRow("huge, off screen") << Edges(9000, 9000, 19000, 19000) << QSize() << true;
        // Empty and inverted: the window's own size, centred.
        QTest::newRow("empty") << Edges(0, 0, 0, 0) << QSize(250, 150) << true;
        QTest::newRow("inverted") << Edges(400, 300, 100, 100) << QSize(250, 150) << true;
    }
    void rectanglesBroughtIntoView()
    {
        QFETCH(QRect, stored);
        QFETCH(QSize, expectedSize);
        QFETCH(bool, centred);
        WindowPlacement wp;
        wp.rcNormal = {stored.left(), stored.top(), stored.left() + stored.width(),
                       stored.top() + stored.height()};
        if (stored.width() < 0 || stored.height() < 0)
            wp.rcNormal = {400, 300, 100, 100};
        QVERIFY(AppProfile::WriteBinary(kSection, kMainId, wp.ToBytes()));
        const QRect screen = PrimaryScreen();
        // An invalid expected size marks the huge row, where the window shrinks to the screen's
        // size.
        if (!expectedSize.isValid())
            expectedSize = screen.size();
        CResizeDlg dlg;
        dlg.m_strPlacementKey = kMainId;
        // 250 x 150 is the size the empty and inverted rows expect to keep.
        dlg.resize(250, 150);
        QVERIFY(dlg.LoadWindowPlacement());
        QCOMPARE(dlg.size(), expectedSize);
        if (centred) {
            // Centring rounds the half down. On a 1920 x 1080 screen at the origin, a 300 x 200
            // window goes to (810, 440).
            QCOMPARE(dlg.pos(), QPoint(screen.x() + (screen.width() - expectedSize.width()) / 2,
                                       screen.y() + (screen.height() - expectedSize.height()) / 2));
        } else {
            // Rows that are not centred keep the stored top-left corner.
            QCOMPARE(dlg.pos(), stored.topLeft());
        }
    }

    // Edges further apart than an int counts (a damaged record, found by
    // fuzzing): the side is cut to the largest window, which lies off every
    // screen, so the window comes back centred, no larger than the screen.
    void edgesFarApart_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("expectedHeight");
        // This left edge is negative and so far out that 900 minus it exceeds the int range.
        QTest::newRow("left edge far out") << int(0x80000064) << 93 << 407;
        // Height -1 means the expected height is the screen's.
        QTest::newRow("top edge far out") << 100 << std::numeric_limits<int>::min() << -1;
    }
    void edgesFarApart()
    {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, expectedHeight);
        WindowPlacement wp;
        wp.rcNormal = {left, top, 900, 500};
        QVERIFY(AppProfile::WriteBinary(kSection, kMainId, wp.ToBytes()));
        const QRect screen = PrimaryScreen();
        CResizeDlg dlg;
        dlg.m_strPlacementKey = kMainId;
        dlg.resize(250, 150);
        QVERIFY(dlg.LoadWindowPlacement());
        // A far-out left edge gives the screen's width. Otherwise the width is 900 - 100 = 800,
        // cut to the screen width. The height is 500 - 93 = 407, or the screen's height for the
        // far-out top.
        const QSize expected(left < 0 ? screen.width() : std::min(800, screen.width()),
                             expectedHeight < 0 ? screen.height() : expectedHeight);
        QCOMPARE(dlg.size(), expected);
        QCOMPARE(dlg.pos(), QPoint(screen.x() + (screen.width() - expected.width()) / 2,
                                   screen.y() + (screen.height() - expected.height()) / 2));
    }

    // Nothing stored, or no placement record: false, the window untouched,
    // and the default placement centred on the primary screen.
    void missingRecordLeavesWindow_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("missing") << QByteArray();
        // Dropping the last 4 bytes leaves 40 bytes, which is not a record.
        QTest::newRow("too short") << Record(0, 1, Edges(1, 2, 300, 200)).left(40);
        // 48 bytes is rejected as well, because only exactly 44 bytes is accepted.
        QTest::newRow("too long") << Record(0, 1, Edges(1, 2, 300, 200)) + QByteArray(4, '\0');
    }
    void missingRecordLeavesWindow()
    {
        QFETCH(QByteArray, stored);
        // The empty row writes nothing and relies on the record that init cleared.
        if (!stored.isEmpty())
            QVERIFY(AppProfile::WriteBinary(kSection, kMainId, stored));
        CResizeDlg dlg;
        dlg.m_strPlacementKey = kMainId;
        // The odd 401 x 301 size makes the centring halves round. On a screen 1920 wide at x 0,
        // left is 759 and right is 1160, still 401 apart.
        dlg.setGeometry(30, 40, 401, 301);
        QVERIFY(!dlg.LoadWindowPlacement());
        QCOMPARE(dlg.geometry(), QRect(30, 40, 401, 301));
        const QRect screen = PrimaryScreen();
        const EdgeRect expected{
            screen.x() + (screen.width() - 401) / 2, screen.y() + (screen.height() - 301) / 2,
            screen.x() + (screen.width() + 401) / 2, screen.y() + (screen.height() + 301) / 2};
        // The default placement is the current size centred on the primary screen.
        QCOMPARE(dlg.m_placement.wpDefault.rcNormal, expected);
        // Without a valid record, the current placement falls back to the default.
        QCOMPARE(dlg.m_placement.wp.rcNormal, expected);
    }

    // The unnamed value is written back as read, and never before it was.
    void showOverrideWrittenBackOnlyAfterRead()
    {
        // The settings are opened directly in the same native user scope, to see under which name
        // the override is stored.
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("Veltrane Corporation"), QStringLiteral("Tarnwick"));
        // Removing the value makes the first save run before any override was ever read.
        settings.remove(QStringLiteral("Position/Default"));
        settings.sync();
        {
            CResizeDlg dlg;
            dlg.m_strPlacementKey = kMainId;
            dlg.resize(200, 100);
            // This save comes before any load, so there is nothing to write back.
            QVERIFY(dlg.SaveWindowPlacement());
        }
        // The first save wrote no override value.
        QVERIFY(!AppProfile::HasValue(kSection, QString()));
        QVERIFY(AppProfile::WriteInt(kSection, QString(), 2));
        {
            CResizeDlg dlg;
            dlg.m_strPlacementKey = kMainId;
            dlg.LoadWindowPlacement();
            QCOMPARE(dlg.m_placement.nShowOverride, 2);
            // The profile changes after the load.
            QVERIFY(AppProfile::WriteInt(kSection, QString(), 5)); // changed meanwhile by hand
            // This save writes back the 2 read at load, over the 5.
            QVERIFY(dlg.SaveWindowPlacement());
        }
        // The default of -1 would show if the value were missing.
        QCOMPARE(AppProfile::ReadInt(kSection, QString(), -1), 2);
        // Stored under the name "Default" of the section.
        settings.sync();
        QCOMPARE(settings.value(QStringLiteral("Position/Default")).toInt(), 2);
    }

    // Where windows can neither report nor set their position (Wayland),
    // only size and state go both ways; the stored position bytes stay.
    void positionUnknownKeepsStoredPosition()
    {
        QVERIFY(
            AppProfile::WriteBinary(kSection, kMainId, Record(0, SW_SHOWNORMAL, Edges(70, 60, 370, 260))));
        // Positions are forced to count as unknown.
        WindowPlacementStore::OverridePositionsKnown(false);
        CResizeDlg dlg;
        dlg.m_strPlacementKey = kMainId;
        dlg.setGeometry(5, 6, 100, 80);
        const bool loaded = dlg.LoadWindowPlacement();
        // The geometry is captured before the resize that precedes the save.
        const QRect afterLoad = dlg.geometry();
        dlg.resize(420, 330);
        const bool saved = dlg.SaveWindowPlacement();
        // The override is reset before any check, so a failing QVERIFY cannot leave it active for
        // later tests.
        WindowPlacementStore::OverridePositionsKnown(std::nullopt);
        QVERIFY(loaded);
        // The size comes from the record, and the window keeps its own position.
        QCOMPARE(afterLoad, QRect(5, 6, 300, 200));
        QVERIFY(saved);
        // The stored position 70, 60 stays, and only the new size is written: 70 + 420 = 490 and
        // 60 + 330 = 390.
        QCOMPARE(Fields(AppProfile::ReadBinary(kSection, kMainId)).mid(7), (QList<int>{70, 60, 490, 390}));
    }

    // The store works for any top-level window, and refuses child widgets.
    void childWidgetsHaveNoPlacement()
    {
        QWidget window;
        QWidget child(&window);
        // The store is used directly, without CResizeDlg.
        WindowPlacementStore store;
        // A widget with a parent is refused for both saving and loading.
        QVERIFY(!store.SavePlacement(&child, kMainId));
        QVERIFY(!store.LoadPlacement(&child, kMainId));
        window.setGeometry(20, 30, 200, 100);
        QVERIFY(store.SavePlacement(&window, kMainId));
        // 20 + 200 = 220 and 30 + 100 = 130.
        QCOMPARE(Fields(AppProfile::ReadBinary(kSection, kMainId)).mid(7), (QList<int>{20, 30, 220, 130}));
    }
};

TARNWICK_TEST_GUI_MAIN(TestPlacement)
#include "tst_placement.moc"
