// The list and selection summaries shown in the status bar.
#include "StatusSummary.h"

#include "TextFormat.h"

#include <cstdint>

namespace {

// A size or a duration is never below zero; a sum that drifted there (or a
// NaN) counts as zero, and -0.0 becomes +0.0 so that "%.2f" never prints
// "-0.00".
double NonNegative(double value)
{
    return value > 0.0 ? value : 0.0;
}

// The seconds as a 64-bit integer, truncated towards zero. A value outside
// the 64-bit range (or a NaN) gives the integer "indefinite" value, as the
// processor's own conversion does, instead of undefined behaviour.
std::int64_t TruncatedSeconds(double dSeconds)
{
    constexpr double dLimit = 9223372036854775808.0; // 2^63
    if (!(dSeconds >= -dLimit && dSeconds < dLimit)) {
        return INT64_MIN;
    }
    return static_cast<std::int64_t>(dSeconds);
}

} // namespace

void ListTotals::Add(double dSizeMB, double dDuration)
{
    ++nFileCount;
    dTotalMB += dSizeMB;
    dTotalSeconds += dDuration;
}

void ListTotals::Subtract(int nFiles, double dSizeMB, double dDuration)
{
    nFileCount -= nFiles;
    if (nFileCount <= 0) {
        // Rounding leaves a residue after many adds and removals; an empty
        // list has exactly nothing.
        Clear();
        return;
    }
    dTotalMB = NonNegative(dTotalMB - dSizeMB);
    dTotalSeconds = NonNegative(dTotalSeconds - dDuration);
}

void ListTotals::Clear()
{
    nFileCount = 0;
    dTotalMB = 0.0;
    dTotalSeconds = 0.0;
}

QString SummaryDurationText(double dSeconds)
{
    const auto s = static_cast<std::uint32_t>(static_cast<std::uint64_t>(TruncatedSeconds(dSeconds)));
    return FormatText("%02u:%02u:%02u", s / 3600, (s % 3600) / 60, s % 60);
}

QString ListSummaryText(const ListTotals& totals)
{
    if (totals.nFileCount <= 0) {
        return QStringLiteral("No file");
    }
    return FormatText("%d file(s)   %.2f MB   ", totals.nFileCount, NonNegative(totals.dTotalMB)) +
           SummaryDurationText(NonNegative(totals.dTotalSeconds));
}

QString SelectionSummaryText(int nSelected, double dSizeMB, double dSeconds)
{
    if (nSelected <= 0) {
        return QStringLiteral("No file selected");
    }
    return FormatText("%d file(s) selected, %.2f MB   ", nSelected, NonNegative(dSizeMB)) +
           SummaryDurationText(NonNegative(dSeconds));
}
