#pragma once
// Small readers for the sub-fields of a reply field ("a^b^c", "4.5,1,9"): every value comes out
// as an owned text cut to the width its holder keeps.
#include <string>

namespace online {

// Sub-field n (from 0) of text split at separator; empty when missing.
std::string ReplySubField(std::string const& text, int n, char separator);
// Text cut to at most width characters.
std::string ReplyCut(std::string text, int width);
// Field n of a "|"-separated payload, at most width characters (a null payload reads empty).
std::string ReplyField(char const* payload, int n, int width);
// The number of separator characters in text.
int ReplyCount(char const* text, char separator);
// Overwrites a secret (password, session id, token) before its memory is given back.
void WipeSecret(std::string& secret);
// The number of "|"-separated fields in a payload, not counting the empty one after a final bar.
int ReplyFieldCount(char const* payload);
// Appends a request piece of at most width characters; a longer one is not appended and the
// answer is false, so the caller refuses the request rather than send it cut short.
bool AppendPiece(std::string& text, std::string const& piece, std::size_t width);

} // namespace online
