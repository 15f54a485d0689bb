// A snapshot of the main window's state that decides which commands are
// enabled and checked, taken whenever a menu opens or the state changes.
#pragma once

struct CommandState
{
    bool bTreeShown = true;         // the folder tree pane is shown
    bool bTreeItemSelected = false; // the tree has a selected folder
    bool bCanGoBack = false;        // the tree's back history is not empty
    bool bCanGoForward = false;     // the tree's forward history is not empty
    bool bLoading = false;          // the window is busy (loading, closing)
};
