#pragma once
// Texts of the string tables that take values ("Preset %d", "%s killed by %s"): each
// conversion in turn is replaced by the next value's text, so a table text can never make a
// native read arguments it was not given. "%%" stays a percent sign; conversions beyond the
// values given are left out.
#include <initializer_list>
#include <string>

// The string id both stores answer a purchase with.
inline constexpr int kPurchaseText = 131903;

std::string FormatTableText(char const* format, std::initializer_list<std::string> values);

// The text of a string id of the string tables; empty when there is none.
std::string TableText(int id);
// A text of at most limit characters: a longer one keeps limit - 1 and "...".
std::string ShortText(std::string const& text, int limit);
