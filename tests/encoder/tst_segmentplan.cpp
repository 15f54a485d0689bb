// Segment arithmetic of the parallel encoder: every encoder starts on the
// padding cycle, segments follow each other without gap or overlap, and no
// segment holds more than the longest allowed audio.
#include "SegmentPlan.h"
#include "TestMain.h"

using LameEnc::SegmentPlan;

class TestSegmentPlan : public QObject
{
    Q_OBJECT

private slots:
    void encodersStartOnThePaddingCycle_data();
    void encodersStartOnThePaddingCycle();
    void memoryBudgetShortensSegments_data();
    void memoryBudgetShortensSegments();
    void manyThreadsKeepLongSegments_data();
    void manyThreadsKeepLongSegments();
};

void TestSegmentPlan::encodersStartOnThePaddingCycle_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("requested"); // 0: the default length
    QTest::addColumn<int>("cycle");
    QTest::addColumn<int>("spf");
    for (const int rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}) {
        const int cycle = (rate == 44100 || rate == 22050 || rate == 11025) ? 49 : 1;
        const int spf = rate >= 32000 ? 1152 : 576;
        for (const int requested : {0, 1, 48, 50, 100}) {
            QTest::addRow("%d Hz, %d frames", rate, requested) << rate << requested << cycle << spf;
        }
    }
}

void TestSegmentPlan::encodersStartOnThePaddingCycle()
{
    QFETCH(int, rate);
    QFETCH(int, requested);
    QFETCH(int, cycle);
    QFETCH(int, spf);
    const SegmentPlan plan = SegmentPlan::For(rate, requested);
    QCOMPARE(plan.cycle, cycle);
    QCOMPARE(plan.samplesPerFrame, spf);
    QVERIFY(plan.segmentFrames > 0);
    QCOMPARE(plan.segmentFrames % cycle, 0);
    QVERIFY(SegmentPlan::kPreRollFrames >= 8);
    if (requested == 0) {
        // As long as allowed: one more cycle would pass 30 s.
        QVERIFY(plan.segmentFrames * spf <= int64_t(SegmentPlan::kMaxSegmentSeconds) * rate);
        QVERIFY((plan.segmentFrames + cycle) * spf > int64_t(SegmentPlan::kMaxSegmentSeconds) * rate);
    } else {
        QVERIFY(plan.segmentFrames >= requested && plan.segmentFrames < requested + cycle);
    }
    QCOMPARE(plan.Seam(0), int64_t(0));
    QCOMPARE(plan.DroppedFrames(0), int64_t(0));
    for (int64_t k = 0; k < 200; ++k) {
        const int64_t start = plan.EncoderStart(k);
        QVERIFY2(start % cycle == 0,
                 qPrintable(QStringLiteral("segment %1 starts at frame %2").arg(k).arg(start)));
        QVERIFY(plan.Seam(k + 1) > plan.Seam(k));
        if (k > 0) {
            QCOMPARE(plan.DroppedFrames(k), int64_t(SegmentPlan::kPreRollFrames));
            QCOMPARE(plan.Seam(k + 1) - plan.Seam(k), plan.segmentFrames);
        }
        // The encoder is fed past the segment's end by the look-ahead.
        QCOMPARE(start + plan.FedFrames(k), plan.Seam(k + 1) + SegmentPlan::kLookAheadFrames);
    }
}

void TestSegmentPlan::memoryBudgetShortensSegments_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("budget");
    QTest::addColumn<int>("frames"); // L
    QTest::newRow("44100, roomy budget: 30 s") << 44100 << 5000 << 1127;
    QTest::newRow("44100, 400 frames") << 44100 << 400 << 245;
    QTest::newRow("48000, 400 frames") << 48000 << 400 << 264;
    QTest::newRow("44100, less than one cycle left") << 44100 << 150 << 49;
}

void TestSegmentPlan::memoryBudgetShortensSegments()
{
    QFETCH(int, rate);
    QFETCH(int, budget);
    QFETCH(int, frames);
    const SegmentPlan plan = SegmentPlan::For(rate, 0, budget);
    QCOMPARE(plan.segmentFrames, int64_t(frames));
    QCOMPARE(plan.EncoderStart(7) % plan.cycle, 0);
}

void TestSegmentPlan::manyThreadsKeepLongSegments_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("threads");
    for (const int rate : {8000, 22050, 44100, 48000}) {
        for (const int channels : {1, 2}) {
            for (const int threads : {1, 2, 4, 16, 64}) {
                QTest::addRow("%d Hz, %d ch, %d threads", rate, channels, threads)
                    << rate << channels << threads;
            }
        }
    }
}

void TestSegmentPlan::manyThreadsKeepLongSegments()
{
    // With many cores the input budget would leave segments shorter than
    // their pre-roll (at 64 threads, a frame or two each, over the budget
    // still): fewer threads are used instead.
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, threads);
    const int used = SegmentPlan::ThreadsWithinBudget(rate, channels, threads);
    QVERIFY(used >= 1 && used <= threads);
    const SegmentPlan plan = SegmentPlan::For(rate, 0, SegmentPlan::FedBudget(rate, channels, used));
    QVERIFY2(plan.segmentFrames >= SegmentPlan::kMinBudgetSegmentFrames,
             qPrintable(QStringLiteral("%1 threads, %2 frames").arg(used).arg(plan.segmentFrames)));
    QVERIFY((used + 1) * plan.FedFrames(1) * SegmentPlan::FrameInputBytes(rate, channels) <=
            SegmentPlan::kInputBudgetBytes);
    if (threads <= 2) {
        // Two threads keep full-length segments at every rate.
        QCOMPARE(used, threads);
        QCOMPARE(plan.segmentFrames, SegmentPlan::For(rate).segmentFrames);
    }
}

TARNWICK_TEST_MAIN(TestSegmentPlan)
#include "tst_segmentplan.moc"
