#pragma once
// A set's filter: ";"-separated wildcard patterns.
#include <string>
#include <string_view>
#include <vector>

namespace arvento {

// Splits a filter into its patterns, in order:
//  - carriage returns and line feeds at the start of an element are skipped;
//    nothing else is (a blank after ";" begins the next pattern);
//  - an element ends at ";", a carriage return, a line feed or the end;
//  - a ' or " opens a quoted stretch up to the next quote of the same kind (or
//    the end) in which nothing ends the element; the quotes stay in it;
//  - empty elements are dropped.
std::vector<std::string> SplitFilter(std::string_view filter);

// True for the names "." and "..".
bool IsDotEntry(std::string_view name);

} // namespace arvento
