/*
 * Answers file operations with failure: those that take an error set it to 38 and return false or
 * -1, leaving their other output arguments untouched. Closing does nothing, and allocation returns
 * a null pointer.
 */
#include "app/PosixFileSystem.h"

namespace qm {

// Placeholder until the file layer lands.
bool PosixFileSystem::currentDirectory(std::string&, int& error) { error = 38; return false; }
int PosixFileSystem::openExisting(const std::string&, Access, int& error) { error = 38; return -1; }
int PosixFileSystem::createEmpty(const std::string&, int& error) { error = 38; return -1; }
bool PosixFileSystem::length(int, std::uint64_t&, int& error) { error = 38; return false; }
std::int64_t PosixFileSystem::readAt(int, std::uint64_t, std::byte*, std::size_t, int& error) {
  error = 38;
  return -1;
}
void PosixFileSystem::close(int) {}
std::unique_ptr<std::byte[]> PosixFileSystem::allocate(std::size_t) { return nullptr; }

}  // namespace qm
