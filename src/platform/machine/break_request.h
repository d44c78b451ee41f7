// The break: the break key (Ctrl-C), or SIGINT, SIGTERM or SIGHUP from outside. It ends the run
// with status 130 (the break key), or 128 + the signal, after "^C" and a line end for 130.
//
// When it takes effect:
// - while the program waits for input, and during work that changes no file (a scan, a search):
//   at once;
// - during work that changes files (a deletion, a report), at the next file boundary, so that
//   the file in hand is finished (wiped and erased, or written whole) and none is left half wiped.
//   From atFileBoundary on, the file that follows is in hand until the next atFileBoundary or the
//   next time the program waits for input; a break that arrives meanwhile is kept until then.
#pragma once

namespace zelkor::platform {

// fileops, before each file of a deletion and before a report: a break kept while the previous
// file was in hand ends the run here (no return); otherwise the next file is in hand.
void atFileBoundary();

// fileops, before each file of a deletion that keeps several files in hand at once (a batch of
// erases): true when the next file may be started, and it is in hand from now on with those
// before it; false when a break is kept: the caller starts no more, finishes the files in hand,
// then calls atFileBoundary, which ends the run. No break ends the run in here, so none can cut
// short the files in hand.
bool nextFileInHand();

// Hosts: a break has arrived. Ends the run at once through the host, or keeps it while a file is
// in hand. Not for signal handlers, which use fileInHand and keepBreak.
void breakArrived(int status);

// Async-signal-safe, for a terminal's signal handlers: whether a file is in hand, and keeping a
// break until the next boundary (a handler that finds no file in hand ends the run itself).
bool fileInHand();
void keepBreak(int status);

// The machine's key reads and polls: the program waits for input, so no file is in hand any more,
// and a kept break ends the run here.
void inputAwaited();

// A fresh machine: no file in hand, no break kept.
void resetBreaks();

}  // namespace zelkor::platform
