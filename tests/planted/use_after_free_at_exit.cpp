// Planted: the destructor of an object that lives until the program exits
// reads a block freed before. The sanitized run of this program must fail
// with the report of the use after free.
#include <gtest/gtest.h>

namespace {

struct KeptToTheEnd {
    int* seen = nullptr;
    ~KeptToTheEnd() {
        if (seen) last = *seen;
    }
    volatile int last = 0;
};

KeptToTheEnd keptToTheEnd;

TEST(Planted, UseAfterFreeInAStaticDestructor) {
    keptToTheEnd.seen = new int(7);
    delete keptToTheEnd.seen;
}

}  // namespace
