/*
 * Turns set-file values that are not valid UTF-8 into UTF-8 by reading them in the system's legacy
 * ANSI code page, by way of UTF-16, as each of the two Win32 conversions goes to or from wide
 * text.
 */
#include "platform/profile_text.h"

#include "platform/win32.h"

namespace arvento::platform {

unsigned legacyAnsiCodePage()
{
    // By the system's locale number: Wine refuses LOCALE_NAME_SYSTEM_DEFAULT.
    DWORD codePage = 0;
    if (::GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                         reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(WCHAR))
            == 0
        || codePage == 0)
        return 1252;
    return codePage;
}

std::string textForCodePage(std::string value, unsigned processCodePage, unsigned legacyCodePage)
{
    // Unchanged when the process does not run in UTF-8, when the legacy page is UTF-8 itself so
    // reading in it would change nothing, or when the bytes already are UTF-8.
    if (processCodePage != CP_UTF8 || legacyCodePage == CP_UTF8 || isValidUtf8(value))
        return value;
    const int size = static_cast<int>(value.size());
    // The first call of each pair measures and the second converts; a failed measurement keeps the
    // bytes as read rather than lose the value.
    const int wideLength = ::MultiByteToWideChar(legacyCodePage, 0, value.data(), size, nullptr, 0);
    if (wideLength <= 0)
        return value;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(legacyCodePage, 0, value.data(), size, wide.data(), wideLength);
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return value;
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, text.data(), length, nullptr, nullptr);
    return text;
}

std::string profileValueText(std::string value)
{
    // Most values are ASCII or UTF-8 already: the code pages are asked only
    // for one that is not.
    if (isValidUtf8(value))
        return value;
    return textForCodePage(std::move(value), ::GetACP(), legacyAnsiCodePage());
}

} // namespace arvento::platform
