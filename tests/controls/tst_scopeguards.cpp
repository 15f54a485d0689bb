// Tests of the small scoped guards the widgets share: drawing switched off
// for a scope, and the busy cursor.
#include "TestGuiMain.h"
#include "UpdatesOff.h"
#include "WaitCursor.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtTest>

class TestScopeGuards : public QObject
{
    Q_OBJECT

private slots:
    // The guard puts back the widget's own setting, whatever its parent
    // does meanwhile or did before.
    void updatesOffRestoresTheWidgetsOwnSetting_data()
    {
        QTest::addColumn<bool>("widgetOn");
        QTest::addColumn<bool>("parentOn");
        QTest::newRow("widget on, parent on") << true << true;
        QTest::newRow("widget on, parent off") << true << false;
        QTest::newRow("widget off, parent on") << false << true;
        QTest::newRow("widget off, parent off") << false << false;
    }
    void updatesOffRestoresTheWidgetsOwnSetting()
    {
        QFETCH(bool, widgetOn);
        QFETCH(bool, parentOn);
        QWidget parent;
        auto* widget = new QWidget(&parent);
        widget->setUpdatesEnabled(widgetOn);
        parent.setUpdatesEnabled(parentOn);
        {
            UpdatesOff off(widget);
            QVERIFY(!widget->updatesEnabled());
        }
        // Once the parent draws again, the widget draws exactly when its
        // own setting says so.
        parent.setUpdatesEnabled(true);
        QCOMPARE(widget->updatesEnabled(), widgetOn);
    }

    void waitCursorNests()
    {
        {
            WaitCursor outer;
            {
                WaitCursor inner;
                QVERIFY(QGuiApplication::overrideCursor());
            }
            QVERIFY(QGuiApplication::overrideCursor());
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

TARNWICK_TEST_GUI_MAIN(TestScopeGuards)
#include "tst_scopeguards.moc"
