// Planted: a block lost while an object handles an event posted to it. The
// sanitized run of this program must fail with the leak's report.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <gtest/gtest.h>

namespace {

int* volatile lost = nullptr;

[[gnu::noinline]] void eventLosesABlock() {
    lost = new int[16];
    lost = nullptr;
}

const auto kPoke = static_cast<QEvent::Type>(QEvent::User + 7);

class Receiver : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != kPoke) return QObject::event(e);
        eventLosesABlock();
        return true;
    }
};

TEST(Planted, LeakInAPostedEvent) {
    Receiver receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(kPoke));
    QCoreApplication::sendPostedEvents(&receiver);
}

}  // namespace
