// The messages the file list sends to its owner.
#pragma once

#include "AppEvents.h"

enum ReportMessage : int
{
    WM_LIST_CHECKED = 0xA710,
    WM_LIST_SORTED = 0xA711,      // AppEvent, posted after every sort
    WM_LIST_CELL_EDITED = 0xA712, // AppEvent, sent when an edit changes a cell's text
};
