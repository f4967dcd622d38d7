// The one wording of an adapter failure: the code decides first, then the
// detail; a bus error or command is isolated left to right.
#include "lib/core/obd/link/obd_exception.h"
#include "lib/ui/obd/obd_failure_text.h"
#include "tests/ui/obd/obd_fixture.h"

#include <gtest/gtest.h>

namespace obd_test {
namespace {

const QString kLri = QString(QChar(0x2066));
const QString kPdi = QString(QChar(0x2069));

TEST(ObdFailureText, EachFailureHasItsSentence) {
    const auto& l = texts("en");
    const struct {
        const char* code;
        std::optional<QString> detail;
        QString text;
    } cases[] = {
        {"no_vehicle", std::nullopt, l.obdErrNoVehicle()},
        {"not_adapter", std::nullopt, l.obdErrNotAdapter()},
        {"timeout", std::nullopt, l.obdErrTimeout()},
        {"link_lost", std::nullopt, l.obdErrLost()},
        {"moving", std::nullopt, l.merMoving()},
        {"refused", QStringLiteral("ATDPN"), l.obdErrRefused()},
        {"stopped", QStringLiteral("03"), l.obdErrStopped()},
        // The code decides before the detail.
        {"timeout", QStringLiteral("off"), l.obdErrTimeout()},
        {"no_vehicle", QStringLiteral("permission"), l.obdErrNoVehicle()},
        // Bluetooth that cannot start is worded by its detail.
        {"unavailable", QStringLiteral("off"), l.obdBtOff()},
        {"unavailable", QStringLiteral("permission"), l.obdBtDenied()},
        {"unavailable", QStringLiteral("none"), l.obdBleNoRadio()},
        // The text of a connect error is never shown.
        {"unavailable", QStringLiteral("connect: Connection refused"), l.obdErrConnect()},
        {"unavailable", std::nullopt, l.obdErrConnect()},
        // Unknown codes, and codes in capitals, go by the detail too.
        {"TIMEOUT", std::nullopt, l.obdErrConnect()},
        {"NO_VEHICLE", QStringLiteral("off"), l.obdBtOff()},
        {"", QStringLiteral("none"), l.obdBleNoRadio()},
        {"weird", QStringLiteral("Off"), l.obdErrConnect()},
    };
    for (const auto& c : cases) {
        const mer::obd::ObdException e(QString::fromLatin1(c.code), c.detail);
        EXPECT_EQ(mer::obdFailureText(l, e), c.text) << e.toString().toStdString();
    }
    EXPECT_EQ(l.obdErrNoVehicle(),
              QStringLiteral("The adapter is connected but the car did not answer. Switch the ignition on (the engine can stay off) and try again."));
    EXPECT_EQ(l.obdErrConnect(), QStringLiteral("Could not connect to the adapter. Check that it is on and in range."));
}

TEST(ObdFailureText, AdapterErrorsCarryTheirDetailIsolated) {
    const auto& en = texts("en");
    EXPECT_EQ(mer::obdFailureText(en, mer::obd::ObdException(QStringLiteral("adapter_error"), QStringLiteral("ATRV"))),
              QStringLiteral("The adapter reported a problem talking to the car (") + kLri + QStringLiteral("ATRV") + kPdi +
                  QStringLiteral(")."));
    EXPECT_EQ(mer::obdFailureText(en, mer::obd::ObdException(QStringLiteral("adapter_error"))),
              QStringLiteral("The adapter reported a problem talking to the car (") + kLri + QStringLiteral("?") + kPdi +
                  QStringLiteral(")."));
    // In Arabic the sentence is Arabic; the bus error keeps its Latin letters, isolated.
    const auto& ar = texts("ar");
    const QString text = mer::obdFailureText(ar, mer::obd::ObdException(QStringLiteral("adapter_error"), QStringLiteral("CAN ERROR")));
    EXPECT_EQ(text, ar.obdErrAdapter(kLri + QStringLiteral("CAN ERROR") + kPdi));
    EXPECT_NE(text, en.obdErrAdapter(kLri + QStringLiteral("CAN ERROR") + kPdi));
    EXPECT_EQ(mer::obdFailureText(ar, mer::obd::ObdException(QStringLiteral("timeout"))), ar.obdErrTimeout());
    EXPECT_NE(ar.obdErrTimeout(), en.obdErrTimeout());
}

}  // namespace
}  // namespace obd_test
