#pragma once
// What every program of Tavrin does first, the window program and the
// command-line tools alike.

namespace tavrin {

// Call once at the very start of main, before any other thread exists: the
// program then ends cleanly when the system asks it to (no temporary file of
// an unfinished split or join stays behind).
void StartProgram();

}  // namespace tavrin
