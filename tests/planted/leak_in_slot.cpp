// Planted: a block lost in a slot that a signal calls. The sanitized run of
// this program must fail with the leak's report (CMakeLists.txt here).
#include <QObject>
#include <gtest/gtest.h>

namespace {

int* volatile lost = nullptr;

[[gnu::noinline]] void slotLosesABlock() {
    lost = new int[16];
    lost = nullptr;
}

TEST(Planted, LeakInASlot) {
    QObject sender;
    QObject receiver;
    QObject::connect(&sender, &QObject::objectNameChanged, &receiver, [] { slotLosesABlock(); });
    sender.setObjectName(QStringLiteral("poked"));
}

}  // namespace
