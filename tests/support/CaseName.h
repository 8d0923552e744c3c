#pragma once
// Names for the cases of parameterised tests, so that test names stay the same from run to run
// and can be selected with `ctest -R`: without one, a case is named after the raw bytes of its
// parameter.
#include <string>

namespace vntest {

// `text` with every character GoogleTest does not accept in a name made an underscore.
std::string CaseName(std::string text);

} // namespace vntest
