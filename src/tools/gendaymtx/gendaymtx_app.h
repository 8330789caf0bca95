#pragma once
// The gendaymtx command: options, weather input, and the matrix printed in ASCII.

#include <iosfwd>
#include <string>
#include <vector>

namespace gendaymtx {

// Runs the command with its arguments (without the program name); returns the exit code.
// The WEA file is the last argument, or the standard input when there is none.
int run(const std::vector<std::string>& arguments, std::istream& standard_input, std::ostream& out,
        std::ostream& err);

// Writes the value with three significant digits as printf's "%.3g" does; returns the end (at
// most 16 characters).
char* format_3g(char* out, float value);

}  // namespace gendaymtx
