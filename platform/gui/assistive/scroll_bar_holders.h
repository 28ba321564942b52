#pragma once

// A scroll area keeps each scroll bar in a holder widget of its own, a child
// of the area. Qt's accessible interface of an item view lists only its cells
// and headers, and asked for the index of a holder (a screen reader does so
// for every event of a bar whose path it logs: Orca's debug log) it answers
// -1 with "QAccessibleTable::indexOfChild Fix my children..." on standard
// error, every time. Presented as panes, the holders get the index the
// interface gives a pane (its corner button's), and nothing is complained of.

// Makes the scroll bar holders of every item view answer as panes. Call once
// before a screen reader first asks (before the window is shown); calling
// again changes nothing.
void PresentScrollBarHoldersAsPanes();
