#pragma once

// Keeps the received list cheap to repaint while rows arrive, without
// holding any row back: each cell's text is shaped once and drawn from the
// shaped glyphs afterwards; the scroll bars are drawn from their last
// rendering while their look stays the same, and rendered without handing
// their fills to other threads.

class QTableView;

// Sets the list up for the above; once, when the window is built.
void PrepareReceivedListPainting(QTableView* list);
