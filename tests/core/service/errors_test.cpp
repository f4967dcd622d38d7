// Every failure type of the program is an rt::Error with its domain and code,
// so one place can turn any of them into a text.
#include "lib/core/base/format_error.h"
#include "lib/core/obd/link/obd_exception.h"
#include "lib/core/service/api_errors.h"
#include "lib/core/storage/blob_store.h"
#include "runtime/channel.h"
#include "runtime/error.h"
#include "runtime/http_client.h"
#include "runtime/json.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One row of the failure table. The exception is kept as a function that raises it, not as a
// value, so each one is thrown with its own type and has to be caught through its base class. The
// name serves only to label the row in test output.
struct Case {
    const char* name;
    std::function<void()> raise;
    QString domain;
    QString code;
};

}  // namespace

TEST(Errors, EveryFailureIsAnRtErrorWithDomainAndCode) {
    const Case cases[] = {
        {"api", [] { throw mer::ApiException(404, QStringLiteral("not_found"), QStringLiteral("gone")); },
         QStringLiteral("api"), QStringLiteral("not_found")},
        {"network", [] { throw mer::NetworkException(QStringLiteral("timeout")); }, QStringLiteral("network"),
         QStringLiteral("timeout")},
        {"obd", [] { throw mer::obd::ObdException(QStringLiteral("no_vehicle"), QStringLiteral("x")); },
         QStringLiteral("obd"), QStringLiteral("no_vehicle")},
        {"store", [] { throw mer::StoreException(QStringLiteral("io_error"), QStringLiteral("disk")); },
         QStringLiteral("store"), QStringLiteral("io_error")},
        {"format", [] { throw mer::FormatError("not a list"); }, QStringLiteral("format"),
         QStringLiteral("malformed")},
        {"http", [] { throw rt::HttpFailure(QStringLiteral("tls_error")); }, QStringLiteral("http"),
         QStringLiteral("tls_error")},
        {"channel", [] { throw rt::ChannelException(QStringLiteral("no_plugin")); }, QStringLiteral("channel"),
         QStringLiteral("no_plugin")},
        {"json", [] { (void)rt::parseJson(std::string_view("{")); }, QStringLiteral("json"),
         QStringLiteral("malformed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler names rt::Error, so a type that does not derive from it is not caught here.
        // It leaves the test body, and the rows after it are not run.
        try {
            c.raise();
            // Reached only when raise() returns normally. The other checks sit in the handler, so
            // without this line a row that throws nothing would pass.
            ADD_FAILURE() << "nothing raised";
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.domain(), c.domain);
            EXPECT_EQ(e.code(), c.code);
            // The wording of what() is left open and only has to be non-empty. Both sides are
            // std::string, so the contents are compared and not the pointers.
            EXPECT_NE(std::string(e.what()), std::string());
        }
    }
}

TEST(Errors, OwnAccessorsStay) {
    const mer::ApiException api(422, QStringLiteral("validation_failed"), QStringLiteral("bad"));
    EXPECT_EQ(api.status(), 422);
    EXPECT_EQ(api.code(), QStringLiteral("validation_failed"));
    EXPECT_EQ(api.message(), QStringLiteral("bad"));
    // toString() joins the status and the code, here 422 and validation_failed. The message "bad"
    // is not part of it and is read through message().
    EXPECT_EQ(api.toString(), QStringLiteral("ApiException(422, validation_failed)"));
    const mer::NetworkException net(QStringLiteral("connection_refused"));
    EXPECT_EQ(net.reason(), QStringLiteral("connection_refused"));
    const mer::obd::ObdException obd(QStringLiteral("timeout"), QStringLiteral("0100"));
    // what() puts the code before the detail, so "timeout" and "0100" give "ObdException(timeout:
    // 0100)".
    EXPECT_EQ(std::string(obd.what()), "ObdException(timeout: 0100)");
    EXPECT_EQ(obd.detail(), QStringLiteral("0100"));
}
