// Device names as a caller shows them: they fit the 31 characters of the caps
// field, end on a whole word where they can, and no two are the same.
#pragma once

#include <string>
#include <vector>

// The longest name the caps field holds, without its NUL.
constexpr std::size_t DeviceNameLength = 31;

// The names fitted, in the same order: shortened at a word, then told apart where equal.
std::vector<std::string> FitDeviceNames(const std::vector<std::string> &names);
