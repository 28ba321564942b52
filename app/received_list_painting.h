#pragma once

// Keeps the received list cheap to repaint while rows arrive, without
// holding any row back: each cell's text is shaped once and drawn from the
// shaped glyphs afterwards; a row added repaints only what changed (the view
// moves the rows that only scrolled by copying them, and the appended row is
// laid out by the list itself rather than by a second, full repaint later);
// the scroll bars are painted without handing their fills to other threads,
// and scrolling does not ask the window system where the mouse pointer is.

class QTableWidget;

// Sets the list up for the above; once, when the window is built.
void PrepareReceivedListPainting(QTableWidget* list);

// Lays the view out again after rows were removed (the list does it itself
// only as rows are appended).
void LayOutReceivedListAfterRemoval(QTableWidget* list);
