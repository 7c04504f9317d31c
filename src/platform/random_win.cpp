/*
 * Fills buffers from the system-preferred random generator and makes GUIDs with CoCreateGuid,
 * writing their fields out byte by byte.
 */
#include "platform/random.h"

#include "platform/win32.h"

#include <bcrypt.h>

namespace arvento {

bool randomBytes(void* out, std::size_t size)
{
    auto* p = static_cast<unsigned char*>(out);
    while (size > 0) {
        // BCryptGenRandom takes a ULONG count, so a larger request is filled in chunks of at most
        // 0x10000000 bytes.
        const ULONG chunk = size > 0x10000000u ? 0x10000000u : static_cast<ULONG>(size);
        if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, p, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            return false;
        p += chunk;
        size -= chunk;
    }
    return true;
}

} // namespace arvento

#include <objbase.h>

namespace arvento {

bool newGuidBytes(std::array<std::uint8_t, 16>& out)
{
    ::GUID guid {};
    if (FAILED(::CoCreateGuid(&guid)))
        return false;
    // Shifting each field writes it most significant byte first, whatever the machine's byte
    // order; Data4 is already a byte array and is copied as it is.
    out[0] = static_cast<std::uint8_t>(guid.Data1 >> 24);
    out[1] = static_cast<std::uint8_t>(guid.Data1 >> 16);
    out[2] = static_cast<std::uint8_t>(guid.Data1 >> 8);
    out[3] = static_cast<std::uint8_t>(guid.Data1);
    out[4] = static_cast<std::uint8_t>(guid.Data2 >> 8);
    out[5] = static_cast<std::uint8_t>(guid.Data2);
    out[6] = static_cast<std::uint8_t>(guid.Data3 >> 8);
    out[7] = static_cast<std::uint8_t>(guid.Data3);
    for (int i = 0; i < 8; ++i)
        out[8 + i] = guid.Data4[i];
    return true;
}

} // namespace arvento
