// SHA-256 of a byte string or a file, as 64 lowercase hex digits: the
// manifest of a bus backup names each file by it.
#pragma once

#include <cstdint>
#include <string>

namespace velmo::jobs {

std::string Sha256Hex(const std::string& bytes);
// False when the file cannot be read.
bool FileSha256Hex(const std::string& path, std::string* hex);

}  // namespace velmo::jobs
