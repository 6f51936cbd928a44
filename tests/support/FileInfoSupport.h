// FileInfoSupport.h - sets the time zone for a scope.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace corvane_test {

// Sets TZ for the lifetime of the object and restores the previous value or absence on
// destruction.
class TZoneScope {
public:
    explicit TZoneScope(const char* Zone) {
        if (const char* old = std::getenv("TZ")) FOld = old, FHad = true;
        setenv("TZ", Zone, 1);
        tzset();
    }
    ~TZoneScope() {
        if (FHad)
            setenv("TZ", FOld.c_str(), 1);
        else
            unsetenv("TZ");
        // tzset makes the C library reread TZ, so local-time conversions follow the restored zone.
        tzset();
    }

private:
    std::string FOld;
    bool FHad = false;
};

}  // namespace corvane_test
