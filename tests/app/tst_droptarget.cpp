// The file list's drop target: which drags it accepts over the list's
// viewport, the paths one drop hands on, and drops elsewhere.
#include "CMyDropTarget.h"
#include "CReportCtrl.h"
#include "TestGuiMain.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace {

enum class Payload
{
    LocalFiles,
    LocalFilesAndOwnType,
    HttpUrl,
    SmbUrl,
    PlainText,
};

std::unique_ptr<QMimeData> MakeData(Payload payload)
{
    auto pData = std::make_unique<QMimeData>();
    switch (payload) {
    case Payload::LocalFiles:
        pData->setUrls({QUrl::fromLocalFile(QStringLiteral("/music/a.mp3"))});
        break;
    case Payload::LocalFilesAndOwnType:
        pData->setUrls({QUrl::fromLocalFile(QStringLiteral("/music/a.mp3"))});
        pData->setData(QLatin1String(CMyDropTarget::kOwnDragMimeType), QByteArray("1"));
        break;
    case Payload::HttpUrl:
        pData->setUrls({QUrl(QStringLiteral("http://example.org/a.mp3"))});
        break;
    case Payload::SmbUrl:
        pData->setUrls({QUrl(QStringLiteral("smb://server/share/a.mp3"))});
        break;
    case Payload::PlainText:
        pData->setText(QStringLiteral("/music/a.mp3"));
        break;
    }
    return pData;
}

// Sends enter, move and drop to target; true when each of them was accepted
// with a copy effect.
struct DragResult
{
    bool bEnter = false;
    bool bMove = false;
    bool bDrop = false;
};

DragResult DragAndDrop(QWidget* pTarget, const QMimeData* pData)
{
    DragResult result;
    const QPoint pos(5, 5);
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, pData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pTarget, &enter);
    result.bEnter = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
    QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, pData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pTarget, &move);
    result.bMove = move.isAccepted() && move.dropAction() == Qt::CopyAction;
    QDropEvent drop(QPointF(pos), Qt::CopyAction | Qt::MoveAction, pData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pTarget, &drop);
    result.bDrop = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    return result;
}

} // namespace

Q_DECLARE_METATYPE(Payload)

class TestDropTarget : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_pWindow = std::make_unique<QWidget>();
        m_pList = new CReportCtrl(m_pWindow.get());
        m_pOther = new QWidget(m_pWindow.get());
        m_pOther->setAcceptDrops(true);
        m_pTarget = new CMyDropTarget(m_pList);
    }
    void cleanup() { m_pWindow.reset(); }

    // Three files and a folder, mixed with a remote URL, give one signal with
    // the four local paths in the source's order, long paths whole.
    void dropHandsOnLocalPathsInOrder()
    {
        QVERIFY(m_pList->viewport()->acceptDrops());
        const QString longName = QString(300, QLatin1Char('n')) + QStringLiteral(".mp3");
        const QStringList expected{QStringLiteral("/music/b side.mp3"), QStringLiteral("/music/folder"),
                                   QStringLiteral("/music/a[1].mp3"), QStringLiteral("/music/") + longName};
        QList<QUrl> urls;
        urls << QUrl::fromLocalFile(expected[0]) << QUrl::fromLocalFile(expected[1])
             << QUrl(QStringLiteral("http://example.org/x.mp3")) << QUrl::fromLocalFile(expected[2])
             << QUrl::fromLocalFile(expected[3]);
        QMimeData data;
        data.setUrls(urls);

        QSignalSpy spy(m_pTarget, &CMyDropTarget::FilesDropped);
        const DragResult result = DragAndDrop(m_pList->viewport(), &data);
        QVERIFY(result.bEnter);
        QVERIFY(result.bMove);
        QVERIFY(result.bDrop);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toStringList(), expected);
    }

    // Drags without local files, our own drags and drags while the window
    // refuses drops show no effect and hand nothing on.
    void refusedDrags_data()
    {
        QTest::addColumn<Payload>("payload");
        QTest::addColumn<bool>("bMayDrop");
        QTest::newRow("own type") << Payload::LocalFilesAndOwnType << true;
        QTest::newRow("http URL") << Payload::HttpUrl << true;
        QTest::newRow("smb URL") << Payload::SmbUrl << true;
        QTest::newRow("plain text") << Payload::PlainText << true;
        QTest::newRow("loading") << Payload::LocalFiles << false;
    }
    void refusedDrags()
    {
        QFETCH(Payload, payload);
        QFETCH(bool, bMayDrop);
        m_pTarget->SetMayDrop([bMayDrop] { return bMayDrop; });
        const auto pData = MakeData(payload);

        QSignalSpy spy(m_pTarget, &CMyDropTarget::FilesDropped);
        const DragResult result = DragAndDrop(m_pList->viewport(), pData.get());
        QVERIFY(!result.bEnter);
        QVERIFY(!result.bMove);
        QVERIFY(!result.bDrop);
        QCOMPARE(spy.count(), 0);
    }

    // The window's predicate is asked at each drag: allowed again, the same
    // data drops.
    void mayDropIsAskedEachTime()
    {
        bool bMayDrop = false;
        m_pTarget->SetMayDrop([&bMayDrop] { return bMayDrop; });
        const auto pData = MakeData(Payload::LocalFiles);
        QSignalSpy spy(m_pTarget, &CMyDropTarget::FilesDropped);
        QVERIFY(!DragAndDrop(m_pList->viewport(), pData.get()).bDrop);
        bMayDrop = true;
        QVERIFY(DragAndDrop(m_pList->viewport(), pData.get()).bDrop);
        QCOMPARE(spy.count(), 1);
    }

    // Only the list's viewport is a drop site: the same drop on another
    // widget of the window, or on the list's frame, hands nothing on.
    void dropElsewhereDoesNothing()
    {
        const auto pData = MakeData(Payload::LocalFiles);
        QSignalSpy spy(m_pTarget, &CMyDropTarget::FilesDropped);
        DragAndDrop(m_pOther, pData.get());
        DragAndDrop(m_pList, pData.get());
        QCOMPARE(spy.count(), 0);
    }

private:
    std::unique_ptr<QWidget> m_pWindow;
    CReportCtrl* m_pList = nullptr;
    QWidget* m_pOther = nullptr;
    CMyDropTarget* m_pTarget = nullptr;
};

TARNWICK_TEST_GUI_MAIN(TestDropTarget)
#include "tst_droptarget.moc"
