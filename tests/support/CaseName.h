#pragma once

#include <string>

namespace qm::test {

// Names each case of a parameterised test by its `name` member, so that the test's name says
// which case it is.
struct CaseName {
  template <typename TestInfo>
  std::string operator()(const TestInfo& test) const {
    return std::string(test.param.name);
  }
};

}  // namespace qm::test
