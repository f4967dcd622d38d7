#pragma once
// The one base of the program's failures. Each failure type of a subsystem
// derives from it and keeps its own accessors; the base gives what every
// failure has: the subsystem it comes from (domain(): "api", "network",
// "obd", "store", "format", "http", "channel", "json", ...) and a short
// stable code within it (code(): "not_found", "timeout", ...). One place can
// then turn any failure into a text for the user from these two.
#include <QString>
#include <stdexcept>
#include <string>
#include <utility>

namespace rt {

class Error : public std::runtime_error {
public:
    Error(QString domain, QString code, const std::string& what)
        : std::runtime_error(what), domain_(std::move(domain)), code_(std::move(code)) {}

    const QString& domain() const noexcept { return domain_; }
    const QString& code() const noexcept { return code_; }

private:
    QString domain_;
    QString code_;
};

}  // namespace rt
