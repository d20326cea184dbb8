// Preloaded into a disk's driver, makes the disk's clock run MORVEL_CLOCK_BEHIND seconds behind the PC's, as
// a share's server may: the driver stamps what it writes with the time that this gives.
#include <cstdlib>
#include <ctime>

extern "C" time_t time(time_t* out) noexcept {
    static const long behind = [] {
        const char* seconds = std::getenv("MORVEL_CLOCK_BEHIND");
        return seconds ? std::atol(seconds) : 0L;
    }();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t shown = now.tv_sec - behind;
    if (out) {
        *out = shown;
    }
    return shown;
}
