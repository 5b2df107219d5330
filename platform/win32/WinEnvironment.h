// kernel32's environment lookup, over the process environment.
//
// Where it differs from what it stands in for:
// - values are the process's UTF-8 variables, converted to UTF-16;
// - APPDATA, which Windows always sets, stands for the per-user data folder here when the
//   environment does not carry it as an absolute path (an empty or relative value counts as
//   none): $XDG_DATA_HOME when that is an absolute path, else ~/.local/share, with the home
//   folder from $HOME or, without it, the user database.
#pragma once

#include <cstdint>
#include <string>

// The value of a variable into buffer (size units with the terminator): its length without the
// terminator; when it does not fit, the size it needs with the terminator (buffer untouched);
// 0 with ERROR_ENVVAR_NOT_FOUND when there is no such variable.
uint32_t GetEnvironmentVariableW(const char16_t* name, char16_t* buffer, uint32_t size);

// For the layer's other stand-ins: the user's home folder, from $HOME or, without it, the user
// database; empty when there is none.
std::string UserHomeFolder();
