#include "TSignal.h"

#include "Error.h"

#include <system_error>

namespace qx {

bool TSignal::wait(int timeoutMs)
{
    try {
        if (timeoutMs < 0) {
            mutex_.lock();
            return true;
        }
        return mutex_.try_lock_for(std::chrono::milliseconds(timeoutMs));
    } catch (const std::system_error&) {
        throw Error("WaitFor TSignal failed.");
    }
}

void TSignal::release()
{
    mutex_.unlock();
}

} // namespace qx
