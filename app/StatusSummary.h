// The status bar's summary texts of the file list and of its selection, and
// the list's running totals behind them. No widgets.
#pragma once

#include <QString>

// The list's running totals: the loader adds each file, removals subtract.
struct ListTotals
{
    int nFileCount = 0;
    double dTotalMB = 0.0;
    double dTotalSeconds = 0.0;

    // Counts one more file of dSizeMB megabytes and dDuration seconds.
    void Add(double dSizeMB, double dDuration);
    // Takes rows out; totals never drift below zero: zeroed when the count
    // reaches 0, clamped at 0.
    void Subtract(int nFiles, double dSizeMB, double dDuration);
    void Clear();
};

// Pane 0: "No file" or "%d file(s)   %.2f MB   %02d:%02d:%02d".
QString ListSummaryText(const ListTotals& totals);
// Pane 1: "No file selected" or "%d file(s) selected, %.2f MB   %02d:%02d:%02d".
QString SelectionSummaryText(int nSelected, double dSizeMB, double dSeconds);
// "hh:mm:ss" of a duration: the seconds truncated towards zero to a 64-bit
// integer whose low 32 bits, unsigned, are split; hours take as many digits
// as they need.
QString SummaryDurationText(double dSeconds);
