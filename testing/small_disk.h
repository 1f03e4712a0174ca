// A disk that fills up as a whole, for tests of what a writer does when no
// byte more fits anywhere (where a file-size limit would still let a second
// file be written): a step runs in a child process that sees `folder` as a
// fresh tmpfs of the given size, private to the child. The files on it go
// with the child, so the step checks what it left there itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

namespace vd::test {

// What RunOnSmallDisk gives when the machine lets no small disk be mounted
// (no mount rights and no user namespaces); the caller skips.
inline constexpr int kNoSmallDisk = -998;

// Runs `step` in a child with a tmpfs of `bytes` mounted on `folder` (made
// when missing) and returns the step's result, kNoSmallDisk as above, or
// kStepGaveNoResult (file_size_limit.h) when the child ended without one.
int RunOnSmallDisk(const std::filesystem::path& folder, std::uint64_t bytes, const std::function<int()>& step);

}  // namespace vd::test
