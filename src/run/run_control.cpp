#include "run/run_control.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/copy_files.h"
#include "platform/error.h"
#include "platform/files.h"

namespace arvento {

bool EnoughFreeSpace(const std::string& destination, double bytesToCopy)
{
    return static_cast<double>(platform::freeSpace(destination)) - bytesToCopy >= 0;
}

void FlushDestination(const std::string& destination, const Pump& pump)
{
    std::atomic<bool> done {false};
    int error = 0;
    {
        // Joined when the block ends, also when the pump throws.
        std::jthread flusher([&] {
            error = platform::syncFileSystem(destination);
            done.store(true, std::memory_order_release);
        });
        while (!done.load(std::memory_order_acquire)) {
            runPump(pump);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (error != 0)
        throw Error("Unable to write to " + destination + ": " + platform::osErrorText(error));
}

} // namespace arvento
