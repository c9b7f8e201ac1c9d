#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace velastra::test {

// Test tables are structs with a `label`: each case is named and printed by it.
template <typename T>
concept LabelledCase = requires(const T& c) {
    std::string(c.label);
};

struct CaseLabel {
    template <LabelledCase T>
    std::string operator()(const ::testing::TestParamInfo<T>& c) const {
        return c.param.label;
    }
};

template <LabelledCase T>
void PrintTo(const T& c, std::ostream* out) {
    *out << c.label;
}

}  // namespace velastra::test
