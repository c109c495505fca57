#include "app/CallersFile.h"

namespace qm {

// Placeholder until the file layer lands.
CallersFile::CallersFile(FileSystem& fileSystem) : fileSystem_(fileSystem) {}
CallersFile::~CallersFile() { close(); }
void CallersFile::open() {}
void CallersFile::fetch(RecordNumber) {}
void CallersFile::close() {}
void CallersFile::forgetBuffer() {}

}  // namespace qm
