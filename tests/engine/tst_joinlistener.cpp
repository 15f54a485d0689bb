// The dispatch of join messages: each message reaches its own call with its
// payload, and events that are not join messages are left to the caller.
#include "JoinListener.h"
#include "TestMain.h"

#include <memory>

namespace {

// Records every call as one line.
class CallRecorder : public JoinListener
{
public:
    // Each override appends one line, so a test sees both which call was made and how many calls
    // there were.
    QStringList calls;

    void OnProgress(const JoinPercents& p) override
    {
        // Prints fTask, then fRun, with one decimal each, so 100.4f shows as "100.4" although a
        // float does not hold it exactly.
        calls << QStringLiteral("progress %1 %2")
                     .arg(double(p.fTask), 0, 'f', 1)
                     .arg(double(p.fRun), 0, 'f', 1);
    }
    void OnLog(const QString& text, int kind) override
    {
        // The kind is printed as a number before the text; the log row expects LOG_ERROR to print
        // as 2.
        calls << QStringLiteral("log %1 %2").arg(kind).arg(text);
    }
    void OnDone() override { calls << QStringLiteral("done"); }
    void OnTitle(const QString& title) override { calls << QStringLiteral("title ") + title; }
    void OnSource(const QString& path) override { calls << QStringLiteral("source ") + path; }
    void OnDestination(const QString& path) override { calls << QStringLiteral("destination ") + path; }
    void OnStartTimer(int periodMs) override { calls << QStringLiteral("timer %1").arg(periodMs); }
    void OnRunEnded() override { calls << QStringLiteral("ended"); }
};

using EventMaker = std::function<QEvent*()>;

} // namespace

// Registers the maker type so that it can be a QTest data column.
Q_DECLARE_METATYPE(EventMaker)

class TestJoinListener : public QObject
{
    Q_OBJECT

private slots:
    void dispatch_data();
    void dispatch();
};

void TestJoinListener::dispatch_data()
{
    QTest::addColumn<EventMaker>("make");
    // An event is built inside the test itself, so each dispatch gets a new event that the test
    // owns.
    QTest::addColumn<QString>("call"); // empty: not a join message

    // The payload is copied into the lambda and the event is built only when the test calls the
    // maker.
    const auto text = [](int message, const char* payload, qintptr wParam = 0) -> EventMaker {
        return [=] { return new JoinTextEvent(message, QString::fromUtf8(payload), wParam); };
    };
    const auto plain = [](int message, qintptr wParam = 0) -> EventMaker {
        return [=] { return new AppEvent(message, wParam); };
    };
    QTest::newRow("progress") << EventMaker([] {
        return new JoinProgressEvent(WM_JOIN_PROGRESS, JoinPercents{12.5f, 100.4f});
    }) << QStringLiteral("progress 12.5 100.4");
    QTest::newRow("log") << text(WM_JOIN_LOG, "File Error: x", LOG_ERROR)
                         << QStringLiteral("log 2 File Error: x");
    QTest::newRow("done") << plain(WM_JOIN_DONE) << QStringLiteral("done");
    QTest::newRow("title") << text(WM_JOIN_SET_TITLE, "Joining 2/3") << QStringLiteral("title Joining 2/3");
    QTest::newRow("source") << text(WM_JOIN_SET_SOURCE, "/a.mp3") << QStringLiteral("source /a.mp3");
    QTest::newRow("destination") << text(WM_JOIN_SET_DESTINATION, "/o.mp3")
                                 << QStringLiteral("destination /o.mp3");
    // The number passed as wParam must reach OnStartTimer as the period in milliseconds.
    QTest::newRow("timer") << plain(WM_JOIN_START_TIMER, 1000) << QStringLiteral("timer 1000");
    QTest::newRow("run ended") << plain(WM_JOIN_RUN_ENDED) << QStringLiteral("ended");
    // 1125 is also the main window's new-row request, which has no text.
    QTest::newRow("same number, no text") << plain(WM_JOIN_LOG) << QString();
    // A join message number whose event carries no percentages is expected to be left to the
    // caller.
    QTest::newRow("progress without percentages") << plain(WM_JOIN_PROGRESS) << QString();
    // A plain QEvent with a join message's type number is not an AppEvent, and is expected to be
    // left to the caller.
    QTest::newRow("a plain Qt event of a join number")
        << EventMaker([] { return new QEvent(QEvent::Type(WM_JOIN_DONE)); }) << QString();
    // 1126 is not among the join messages here, so no call is expected.
    QTest::newRow("another message") << plain(1126) << QString();
    QTest::newRow("a Qt event") << EventMaker([] { return new QEvent(QEvent::Timer); }) << QString();
}

void TestJoinListener::dispatch()
{
    QFETCH(EventMaker, make);
    QFETCH(QString, call);
    // The unique_ptr frees the event when the test ends; the listener never takes ownership of it.
    std::unique_ptr<QEvent> event(make());
    CallRecorder listener;
    // The dispatcher must return true just when a call is expected, and the listener must have
    // received only that call.
    QCOMPARE(DispatchJoinEvent(event.get(), listener), !call.isEmpty());
    QCOMPARE(listener.calls, call.isEmpty() ? QStringList() : QStringList{call});
}

TARNWICK_TEST_MAIN(TestJoinListener)
#include "tst_joinlistener.moc"
