#pragma once
// Pins the process time zone for the life of a test.
#include <cstdlib>
#include <ctime>
#include <string>

namespace values_test {

class TzScope {
public:
    explicit TzScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            had_ = true;
            old_ = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TzScope() {
        if (had_)
            ::setenv("TZ", old_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    TzScope(const TzScope&) = delete;
    TzScope& operator=(const TzScope&) = delete;

private:
    bool had_ = false;
    std::string old_;
};

}  // namespace values_test
