// Planted: the destructor of an object that lives until the program exits
// loses a block. The sanitized run of this program must fail with the leak's
// report.
#include <gtest/gtest.h>

namespace {

int* volatile lost = nullptr;

[[gnu::noinline]] void destructorLosesABlock() {
    lost = new int[16];
    lost = nullptr;
}

struct KeptToTheEnd {
    bool armed = false;
    ~KeptToTheEnd() {
        if (armed) destructorLosesABlock();
    }
};

KeptToTheEnd keptToTheEnd;

TEST(Planted, LeakInAStaticDestructor) {
    keptToTheEnd.armed = true;
}

}  // namespace
