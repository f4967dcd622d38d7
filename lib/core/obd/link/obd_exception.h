#pragma once
// The failure type of the whole OBD stack. Screens map the code to a text.
#include "runtime/error.h"

#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace mer::obd {

class ObdException : public rt::Error {
public:
    // Codes: "timeout", "link_lost", "unavailable", "not_adapter", "no_vehicle",
    // "adapter_error", "moving", and "refused" / "stopped" when the adapter
    // answered a request with "?" / "STOPPED" (the command is the detail).
    // "permission", "off" and "none" are details of "unavailable", never codes.
    explicit ObdException(QString code, std::optional<QString> detail = std::nullopt);

    const QString& code() const { return code_; }
    const std::optional<QString>& detail() const { return detail_; }

    // "ObdException(code)" or "ObdException(code: detail)".
    QString toString() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString code_;
    std::optional<QString> detail_;
    std::string what_;
};

}  // namespace mer::obd
