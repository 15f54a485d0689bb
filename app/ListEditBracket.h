// A list command's edit bracket: while one lives, the list's selection
// changes do not recompute the status bar's selection summary row by row;
// the command refreshes it once at its end.
#pragma once

#include "CKovaDlg.h"

class ListEditBracket
{
public:
    explicit ListEditBracket(CKovaDlg& window) : m_window(window) { ++m_window.m_nListEdits; }
    ~ListEditBracket() { --m_window.m_nListEdits; }
    ListEditBracket(const ListEditBracket&) = delete;
    ListEditBracket& operator=(const ListEditBracket&) = delete;

private:
    CKovaDlg& m_window;
};
