// What a program may know of the terminal behind one of its standard streams.
#pragma once

namespace cli {

// Whether the descriptor is a terminal.
bool isTerminal(int descriptor);

// The terminal's width in columns; 0 when the descriptor is no terminal or the width is unknown.
int terminalColumns(int descriptor);

}  // namespace cli
