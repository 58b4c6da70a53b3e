#pragma once

#include <functional>
#include <string>

// Puts a layer over the engine's default file access that lets a test decide, for each write, whether
// it happens, fails as a full or broken disk would, or ends the process there (a crash at that point).
// The decision gets the file's name and how many writes that file has had so far, this one included.
namespace FaultyDisk {
// The engine's result code for the write: 0 lets it happen.
using Policy = std::function<int(const std::string& file, int write)>;
void install(Policy policy);
void uninstall();
} // namespace FaultyDisk
