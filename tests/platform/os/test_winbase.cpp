// WinBase: file times, handles and the last error.
#include <gtest/gtest.h>

#include "WinBase.h"

using namespace vcl;

TEST(WinBase, FileTimesConvertBothWays) {
    // Ticks count 100 ns units since 1601-01-01 UTC. The SYSTEMTIME fields run year, month, day of
    // week (0 is Sunday), day, hour, minute, second, millisecond. The third case adds 86399999 ms
    // (10000 ticks each) to midnight, giving 23:59:59.999.
    struct TCase {
        uint64_t Ticks;
        SYSTEMTIME Time;
    } cases[] = {
        {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {116444736000000000ULL, {1970, 1, 4, 1, 0, 0, 0, 0}},                  // the UNIX epoch, a Thursday
        {125911584000000000ULL + 10000ULL * 86399999, {2000, 1, 6, 1, 23, 59, 59, 999}},
        {131328000000000000ULL, {2017, 3, 3, 1, 0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        SYSTEMTIME st;
        const FILETIME ft = UInt64ToFileTime(c.Ticks);
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << c.Ticks;
        EXPECT_EQ(st.wYear, c.Time.wYear) << c.Ticks;
        EXPECT_EQ(st.wMonth, c.Time.wMonth);
        EXPECT_EQ(st.wDay, c.Time.wDay);
        EXPECT_EQ(st.wDayOfWeek, c.Time.wDayOfWeek);
        EXPECT_EQ(st.wHour, c.Time.wHour);
        EXPECT_EQ(st.wMilliseconds, c.Time.wMilliseconds);
        FILETIME back;
        ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
        // The round trip keeps only whole milliseconds, so the result is Ticks rounded down to a
        // multiple of 10000. Every case here is already such a multiple.
        EXPECT_EQ(FileTimeToUInt64(back), c.Ticks - c.Ticks % 10000);
    }
    // 2^63 ticks lies beyond what FileTimeToSystemTime accepts, so the conversion fails.
    const FILETIME top = UInt64ToFileTime(uint64_t{1} << 63);
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&top, &st));
    // February 29 in 2001, which is not a leap year: the conversion fails with
    // ERROR_INVALID_PARAMETER.
    SYSTEMTIME bad{2001, 2, 0, 29, 0, 0, 0, 0};
    FILETIME ft;
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(WinBase, LocalTimeFollowsTheZone) {
    // TZ plus tzset makes the local conversions use Berlin rules; both are undone at the end so
    // later tests see the default zone.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    // 2020-07-01 12:00 UTC is 14:00 in Berlin (summer time), 2020-01-01 13:00.
    for (auto [utc, hour] : {std::pair{SYSTEMTIME{2020, 7, 0, 1, 12, 0, 0, 0}, 14},
                             std::pair{SYSTEMTIME{2020, 1, 0, 1, 12, 0, 0, 0}, 13}}) {
        FILETIME ft, local, back;
        ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
        ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
        SYSTEMTIME st;
        ASSERT_TRUE(FileTimeToSystemTime(&local, &st));
        EXPECT_EQ(st.wHour, hour);
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        // Converting the local time back gives exactly the UTC ticks it came from.
        EXPECT_EQ(FileTimeToUInt64(back), FileTimeToUInt64(ft));
    }
    unsetenv("TZ");
    tzset();
}

TEST(WinBase, DeadAndPseudoHandlesFail) {
    for (HANDLE h : {HANDLE(nullptr), INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(uintptr_t{0x10000})}) {
        // Cleared first, so ERROR_INVALID_HANDLE must come from this CloseHandle and not from an
        // earlier failure.
        SetLastError(0);
        // A null handle, INVALID_HANDLE_VALUE and a made-up value must each fail both CloseHandle
        // and WaitForSingleObject.
        EXPECT_FALSE(CloseHandle(h));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    }
}
