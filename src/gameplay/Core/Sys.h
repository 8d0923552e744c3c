#pragma once
// Console printing for game code. The formatted text (at most 8191 characters, longer text is
// cut) goes to the framework console as one line and is never read as a format again, so a '%'
// inside an argument reaches the console as it is.

namespace sys {

void print(char const* format, ...) __attribute__((format(printf, 1, 2)));
// The same with "\n" appended to the formatted text, ahead of the console's own line end.
void println(char const* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace sys
