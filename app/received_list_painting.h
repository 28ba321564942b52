#pragma once

// Keeps the received list cheap to repaint while rows arrive, without
// holding any row back: each cell's text is shaped once and drawn from the
// shaped glyphs afterwards; the scroll bars are painted without handing
// their fills to other threads, and the vertical one only when a row moves
// its slider by a pixel or more.

class QTableView;

// Sets the list up for the above; once, when the window is built.
void PrepareReceivedListPainting(QTableView* list);
