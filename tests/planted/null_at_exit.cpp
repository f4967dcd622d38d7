// Planted: the destructor of an object that lives until the program exits
// writes through a null pointer. The sanitized run of this program must fail
// with the sanitizer's report.
#include <gtest/gtest.h>

namespace {

struct KeptToTheEnd {
    bool armed = false;
    int* target = nullptr;
    ~KeptToTheEnd() {
        if (armed) *target = 1;
    }
};

KeptToTheEnd keptToTheEnd;

TEST(Planted, NullWriteInAStaticDestructor) {
    keptToTheEnd.armed = true;
}

}  // namespace
