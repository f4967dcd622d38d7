#pragma once
// The two failures of a service request: an answer of the service that is not
// a success (ApiException), and a request that did not complete
// (NetworkException). Screens map the code of an ApiException to a text; any
// NetworkException means the service could not be reached.
#include "runtime/error.h"
#include "runtime/json.h"

#include <QString>
#include <optional>
#include <stdexcept>

namespace mer {

class ApiException : public rt::Error {
public:
    // `body` is the decoded failure answer when it was a JSON object. Other
    // parts of the program raise their own failures with a status, a code and
    // a message of their choosing and no body.
    ApiException(int status, QString code, QString message = {}, std::optional<rt::Json> body = std::nullopt);

    // code() (from rt::Error, domain "api") is the service's error code.
    int status() const { return status_; }
    const QString& message() const { return message_; }
    // The service's field problems ("error"."fields") reach callers only here.
    const std::optional<rt::Json>& body() const { return body_; }

    // "ApiException(404, not_found)"; what() gives the same text.
    QString toString() const;

private:
    int status_;
    QString message_;
    std::optional<rt::Json> body_;
};

class NetworkException : public rt::Error {
public:
    // "timeout" when a time limit ran out; otherwise a short stable name of
    // what stopped the request ("connection_refused", "connection_closed",
    // "tls_error", "encode_error", ...).
    // code() (from rt::Error, domain "network") is the reason as well.
    explicit NetworkException(QString reason);

    const QString& reason() const { return reason_; }
    // "NetworkException(timeout)"; what() gives the same text.
    QString toString() const;

private:
    QString reason_;
};

}  // namespace mer
