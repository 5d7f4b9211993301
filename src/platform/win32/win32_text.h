#pragma once
// Text between Lumaris, which keeps it as UTF-8, and the system's wide
// calls, which take UTF-16: every name a user may give (a music folder in
// any script, its songs) goes through these exactly.

#include <windows.h>
#include <mmsystem.h>

#include <string>

namespace lumaris::win32_backend {

inline std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// UTF-8 of the first `length` characters (all, up to the zero, when -1).
// `exact` becomes false when the text holds what UTF-8 cannot carry (half
// of a surrogate pair).
inline std::string narrow(const wchar_t* text, int length = -1, bool* exact = nullptr) {
    if (exact != nullptr) *exact = true;
    if (text == nullptr || length == 0) return {};
    if (length < 0) length = static_cast<int>(wcslen(text));
    if (length == 0) return {};
    int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr, nullptr);
    DWORD flags = WC_ERR_INVALID_CHARS;
    if (n <= 0) {
        if (exact != nullptr) *exact = false;
        flags = 0;
        n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    }
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, flags, text, length, out.data(), n, nullptr, nullptr);
    return out;
}

inline std::string narrow(const std::wstring& text, bool* exact = nullptr) {
    return narrow(text.c_str(), static_cast<int>(text.size()), exact);
}

// Copies UTF-8 text into a buffer of `capacity` bytes, cut at a whole
// character, always ended by a zero.
inline void copyCut(const std::string& text, char* buffer, std::size_t capacity) {
    if (buffer == nullptr || capacity == 0) return;
    std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    text.copy(buffer, n);
    buffer[n] = '\0';
}

// The media control's command string through its wide call: a song's
// path in any script opens as it is named. The reply comes back as UTF-8.
inline MCIERROR mciSendUtf8(const char* command, char* reply, UINT replyLength, HWND callback) {
    std::wstring wideReply(replyLength > 0 ? replyLength : 1, L'\0');
    const MCIERROR result = mciSendStringW(widen(command != nullptr ? command : "").c_str(),
                                           reply != nullptr ? wideReply.data() : nullptr,
                                           reply != nullptr ? replyLength : 0, callback);
    if (reply != nullptr && replyLength > 0) copyCut(narrow(wideReply.c_str()), reply, replyLength);
    return result;
}

}  // namespace lumaris::win32_backend
