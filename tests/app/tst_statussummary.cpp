// The status bar's summary texts and the list's running totals: the texts
// for lists and selections in the C, a German Qt and a German C library
// locale, the time split, and totals that never drift below zero.
#include "StatusSummary.h"
#include "TestMain.h"

#include <QLocale>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Which locale a row runs in. The data column holds it as an int, and summaryTexts turns it back
// with Locale(locale).
enum class Locale
{
    C,
    GermanQt,
    GermanCLibrary
};

// Switches the process to the row's locale and back again when it goes.
class LocaleScope
{
public:
    // GermanQt changes only Qt's default locale and GermanCLibrary only the C library's; C changes
    // nothing. m_bGermanC is true only if both setlocale calls succeed, so a system without
    // de_DE.UTF-8 leaves it false.
    explicit LocaleScope(Locale locale)
    {
        if (locale == Locale::GermanQt) {
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        } else if (locale == Locale::GermanCLibrary) {
            m_bGermanC = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
                         std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        }
    }
    // Restores both the Qt and the C library locale whichever one was changed, so no locale leaks
    // into the next row.
    ~LocaleScope()
    {
        QLocale::setDefault(m_savedQt);
        std::setlocale(LC_ALL, m_savedC.c_str());
    }
    bool GermanC() const { return m_bGermanC; }

private:
    // Member initialisers run before the constructor body, so this default-constructed QLocale is
    // the default that was active before any change.
    QLocale m_savedQt;
    // Copied into a std::string before the body calls setlocale, because the text setlocale
    // returns may be overwritten by the next call.
    std::string m_savedC = std::setlocale(LC_ALL, nullptr);
    bool m_bGermanC = false;
};

} // namespace

class TestStatusSummary : public QObject
{
    Q_OBJECT

private slots:
    // Files added one by one give the list text; the same files selected
    // give the selection text. Every case runs in three locales.
    void summaryTexts_data()
    {
        QTest::addColumn<int>("locale");
        QTest::addColumn<QList<double>>("sizes");
        QTest::addColumn<QList<double>>("durations");
        QTest::addColumn<QString>("listText");
        QTest::addColumn<QString>("selectionText");

        // Sizes and durations pair up by index, one pair per file.
        struct Case
        {
            const char* name;
            QList<double> sizes;
            QList<double> durations;
            const char* list;
            const char* selection;
        };
        // 1000 × 0.25 gives 250.00 MB and 250 s, which is 00:04:10; the count 1000 must print
        // without a thousands separator even under German rules.
        const QList<double> thousand(1000, 0.25);
        // Worked case: sizes 1.5 + 2.25 + 0.3 = 4.05 MB and durations 59.9 + 60.2 + 3600.0 =
        // 3720.1 s, truncated to 3720 s = 1 h 2 min 0 s, hence 01:02:00. Every expected text uses
        // a decimal point, whatever the locale.
        const Case cases[] = {
            {"empty", {}, {}, "No file", "No file selected"},
            {"three files, 3720.1 s truncated",
             {1.5, 2.25, 0.3},
             {59.9, 60.2, 3600.0},
             "3 file(s)   4.05 MB   01:02:00",
             "3 file(s) selected, 4.05 MB   01:02:00"},
            {"59.999 s is 59 s",
             {0.001, 0.002},
             {30.0, 29.999},
             "2 file(s)   0.00 MB   00:00:59",
             "2 file(s) selected, 0.00 MB   00:00:59"},
            {"100 hours",
             {700.5},
             {360000.0},
             "1 file(s)   700.50 MB   100:00:00",
             "1 file(s) selected, 700.50 MB   100:00:00"},
            {"a thousand files, no digit grouping", thousand, thousand, "1000 file(s)   250.00 MB   00:04:10",
             "1000 file(s) selected, 250.00 MB   00:04:10"},
            {"huge size",
             {1.0e9},
             {1.0},
             "1 file(s)   1000000000.00 MB   00:00:01",
             "1 file(s) selected, 1000000000.00 MB   00:00:01"},
            {"seconds beyond 32 bits keep the low 32 bits",
             {1.0},
             {4294967296.0 + 3661.0},
             "1 file(s)   1.00 MB   01:01:01",
             "1 file(s) selected, 1.00 MB   01:01:01"},
            {"negative drift prints zero",
             {0.1, -0.1000000001},
             {0.5, -0.5000001},
             "2 file(s)   0.00 MB   00:00:00",
             "2 file(s) selected, 0.00 MB   00:00:00"},
            {"a large negative duration is no time",
             {1.0},
             {-1.5},
             "1 file(s)   1.00 MB   00:00:00",
             "1 file(s) selected, 1.00 MB   00:00:00"},
        };
        // Each case is added once per locale, with the locale's name as the row prefix.
        const std::pair<Locale, const char*> locales[] = {
            {Locale::C, "C"}, {Locale::GermanQt, "Qt German"}, {Locale::GermanCLibrary, "C library de_DE"}};
        for (const auto& [locale, localeName] : locales) {
            // The temporary LocaleScope tries to set de_DE.UTF-8 and its destructor puts the old
            // locale back at once, so building the table leaves the process locale unchanged.
            if (locale == Locale::GermanCLibrary && !LocaleScope(locale).GermanC()) {
                // One row that reports the missing locale instead of one per case.
                QTest::addRow("%s: not installed", localeName)
                    << int(locale) << QList<double>() << QList<double>() << QString() << QString();
                continue;
            }
            for (const Case& c : cases) {
                // Row names read like "Qt German: empty".
                QTest::addRow("%s: %s", localeName, c.name)
                    << int(locale) << c.sizes << c.durations << QString::fromUtf8(c.list)
                    << QString::fromUtf8(c.selection);
            }
        }
    }

    void summaryTexts()
    {
        QFETCH(int, locale);
        QFETCH(QList<double>, sizes);
        QFETCH(QList<double>, durations);
        QFETCH(QString, listText);
        QFETCH(QString, selectionText);

        const auto mode = Locale(locale);
        // Kept for the whole test, so both summary calls below run under the row's locale.
        const LocaleScope scope(mode);
        char probe[16];
        // Each non-C locale is checked to really use a decimal comma; otherwise a pass would not
        // prove the summary ignores the locale.
        if (mode == Locale::GermanCLibrary) {
            if (!scope.GermanC()) {
                // Only the placeholder row with empty lists reaches this.
                QSKIP("the de_DE.UTF-8 locale is not installed (locale -a); C library half not run");
            }
            // The locale really took: printf itself would write a comma.
            std::snprintf(probe, sizeof probe, "%.2f", 4.05);
            QCOMPARE(QByteArray(probe), QByteArray("4,05"));
        } else if (mode == Locale::GermanQt) {
            QCOMPARE(QLocale().toString(4.05, 'f', 2), QStringLiteral("4,05"));
        }

        // ListTotals is built through Add while dSize and dSeconds are summed separately, so the
        // list text and the selection text are checked from the same figures.
        ListTotals totals;
        double dSize = 0.0;
        double dSeconds = 0.0;
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            totals.Add(sizes[i], durations[i]);
            dSize += sizes[i];
            dSeconds += durations[i];
        }
        QCOMPARE(ListSummaryText(totals), listText);
        QCOMPARE(SelectionSummaryText(int(sizes.size()), dSize, dSeconds), selectionText);
    }

    // The time split itself: truncation to 64 bits, the low 32 bits unsigned,
    // hours unlimited.
    void durationText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        // Used by the "not a number" row.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("zero") << 0.0 << QStringLiteral("00:00:00");
        QTest::newRow("just under a minute") << 59.999 << QStringLiteral("00:00:59");
        QTest::newRow("one of each") << 3661.9 << QStringLiteral("01:01:01");
        QTest::newRow("three-digit hours") << 360000.0 << QStringLiteral("100:00:00");
        // 4294967295 s = 1193046 × 3600 + 28 × 60 + 15.
        QTest::newRow("largest 32-bit value") << 4294967295.0 << QStringLiteral("1193046:28:15");
        QTest::newRow("2^32 wraps to zero") << 4294967296.0 << QStringLiteral("00:00:00");
        // -1.5 truncates to -1, whose low 32 bits read as unsigned are 4294967295, giving the same
        // text as the largest 32-bit value.
        QTest::newRow("-1.5 truncates to -1") << -1.5 << QStringLiteral("1193046:28:15");
        QTest::newRow("-0.9 truncates to zero") << -0.9 << QStringLiteral("00:00:00");
        // Values beyond the 64-bit range and NaN must both print zero time.
        QTest::newRow("beyond 64 bits") << 1.0e30 << QStringLiteral("00:00:00");
        QTest::newRow("not a number") << nan << QStringLiteral("00:00:00");
    }

    void durationText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        QCOMPARE(SummaryDurationText(seconds), expected);
    }

    // One removal from given totals.
    void subtract_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("removed");
        QTest::addColumn<double>("removedSize");
        QTest::addColumn<double>("removedSeconds");
        QTest::addColumn<QString>("expected");

        QTest::newRow("ordinary") << 3 << 3.5 << 30.0 << 1 << 1.25 << 10.0
                                  << QStringLiteral("2 file(s)   2.25 MB   00:00:20");
        // 4.05 − 4.0499 leaves 0.0001 MB and 0.1 s, yet with no rows left the text is "No file"
        // and subtract() requires both totals to be exactly zero.
        QTest::newRow("last row leaves a residue")
            << 3 << 4.05 << 3720.1 << 3 << 4.0499 << 3720.0 << QStringLiteral("No file");
        // 0.3 − 0.30000000000000004 is slightly below zero; with one row left the text must show
        // 0.00 MB and 00:00:00, never a minus sign.
        QTest::newRow("below zero with rows left") << 2 << 0.3 << 1.0 << 1 << 0.30000000000000004 << 1.0000001
                                                   << QStringLiteral("1 file(s)   0.00 MB   00:00:00");
        // Removing five rows from a count of one must leave the count at zero, not −4.
        QTest::newRow("more rows than counted")
            << 1 << 1.0 << 1.0 << 5 << 0.5 << 0.5 << QStringLiteral("No file");
    }

    void subtract()
    {
        QFETCH(int, count);
        QFETCH(double, size);
        QFETCH(double, seconds);
        QFETCH(int, removed);
        QFETCH(double, removedSize);
        QFETCH(double, removedSeconds);
        QFETCH(QString, expected);

        ListTotals totals{count, size, seconds};
        totals.Subtract(removed, removedSize, removedSeconds);
        QCOMPARE(ListSummaryText(totals), expected);
        QVERIFY(totals.nFileCount >= 0);
        // The signbit check rules out −0.0, which passes >= 0.0 but prints as "-0.00" with %.2f.
        QVERIFY(totals.dTotalMB >= 0.0 && !std::signbit(totals.dTotalMB));
        QVERIFY(totals.dTotalSeconds >= 0.0 && !std::signbit(totals.dTotalSeconds));
        // An empty list must carry no residue, so the next fill starts from exact zero.
        if (totals.nFileCount == 0) {
            QCOMPARE(totals.dTotalMB, 0.0);
            QCOMPARE(totals.dTotalSeconds, 0.0);
        }
    }

    // Many loads and removals of awkward sizes in another order than they
    // came: the totals follow the rows and end at exactly zero, and no text
    // on the way is negative.
    void manyAddsAndRemovalsEndAtZero()
    {
        // A fixed seed makes the run repeat identically every time.
        std::mt19937 random(12);
        std::uniform_real_distribution<double> sizeOf(0.0, 12.0);
        std::uniform_real_distribution<double> durationOf(0.0, 900.0);
        std::vector<std::pair<double, double>> rows;
        ListTotals totals;
        // Twenty rounds of 150 new rows each.
        for (int round = 0; round < 20; ++round) {
            for (int i = 0; i < 150; ++i) {
                // Thirds and tenths have no exact binary form.
                const std::pair<double, double> row{sizeOf(random) / 3.0 + 0.1,
                                                    durationOf(random) / 7.0 + 0.1};
                rows.push_back(row);
                totals.Add(row.first, row.second);
            }
            // The shuffle makes removals sum the rows in a different order than Add did, so the
            // floating-point results drift apart.
            std::shuffle(rows.begin(), rows.end(), random);
            // Remove in groups, as a removal command takes several rows at once.
            while (rows.size() > (round % 2 == 0 ? 40U : 0U)) {
                // Groups of 1 to 9 rows, capped at what remains. Even rounds stop with 40 rows
                // still listed so the next round adds onto a non-empty list; odd rounds empty it.
                const size_t n = std::min<size_t>(rows.size(), 1 + random() % 9);
                double dSize = 0.0;
                double dSeconds = 0.0;
                for (size_t i = 0; i < n; ++i) {
                    dSize += rows.back().first;
                    dSeconds += rows.back().second;
                    rows.pop_back();
                }
                totals.Subtract(int(n), dSize, dSeconds);
                // The count must match the remaining rows exactly after every removal.
                QCOMPARE(totals.nFileCount, int(rows.size()));
                QVERIFY2(!ListSummaryText(totals).contains(QLatin1Char('-')),
                         qPrintable(ListSummaryText(totals)));
            }
        }
        // Round 19 is odd, so the last loop has removed every row.
        QCOMPARE(ListSummaryText(totals), QStringLiteral("No file"));
        QCOMPARE(totals.dTotalMB, 0.0);
        QCOMPARE(totals.dTotalSeconds, 0.0);
        QVERIFY(!std::signbit(totals.dTotalMB) && !std::signbit(totals.dTotalSeconds));

        // A list filled again after that counts from a clean zero.
        totals.Add(1.5, 59.9);
        // 59.9 s truncates to 59 s, which shows as 00:00:59.
        QCOMPARE(ListSummaryText(totals), QStringLiteral("1 file(s)   1.50 MB   00:00:59"));
    }
};

TARNWICK_TEST_MAIN(TestStatusSummary)
#include "tst_statussummary.moc"
