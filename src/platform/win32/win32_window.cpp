/*
 * Puts a form on screen as a borderless Win32 popup window, or as a child when a host embeds it.
 * The window procedure is swapped after creation for one that finds the object through
 * GWLP_USERDATA and turns mouse, key, focus, power and session messages into FormInput calls.
 * Position and size are held in geometry_ in logical pixels, set from twips and multiplied by a
 * whole-number scale when applied. The image lives in a DIB sized to the window; when the scale is
 * above one the magnifier enlarges it into a second DIB. Each paint or Refresh composes labels and
 * text onto the shown picture, blits only the changed rectangle and then restores the picture.
 */
#include "platform/win32/win32_window.h"

#include <mmsystem.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "platform/win32/win32_services.h"
#include "platform/win32/win32_text.h"
#include "runtime/failure.h"

namespace lumaris::win32_backend {

namespace {

// The class name is shared by the registration and by CreateWindowExA.
constexpr const char* kFormClass = "LumarisForm";

// Runs once per process, but `registered` becomes true only on success, so a failed registration
// is tried again by the next window. DefWindowProcA is the class procedure because the real one
// needs the object and is installed after creation.
void registerClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSA windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = kFormClass;
    registered = RegisterClassA(&windowClass) != 0;
}

// The shift state of the form's input: 1 Shift, 2 Ctrl, 4 Alt.
std::int16_t shiftState() {
    std::int16_t shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= 1;
    if (GetKeyState(VK_CONTROL) < 0) shift |= 2;
    if (GetKeyState(VK_MENU) < 0) shift |= 4;
    return shift;
}

// The buttons held during a mouse message: 1 left, 2 right, 4 middle.
std::int16_t buttonState(WPARAM keys) {
    std::int16_t buttons = 0;
    if (keys & MK_LBUTTON) buttons |= 1;
    if (keys & MK_RBUTTON) buttons |= 2;
    if (keys & MK_MBUTTON) buttons |= 4;
    return buttons;
}

// GUID_CONSOLE_DISPLAY_STATE: the console's display is off, on or dimmed.
const GUID kConsoleDisplayState = {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

}  // namespace

// The window starts at 0 x 0, so no image exists until a size arrives through the geometry
// setters, ResizeTo or WM_SIZE.
Win32FormWindow::Win32FormWindow(const std::string& name, Win32Gdi& gdi, bool topMost) : gdi_(gdi), image_(name, 0, 0) {
    registerClass();
    window_ = CreateWindowExA(topMost ? WS_EX_TOPMOST : 0, kFormClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    if (window_ == nullptr) throw Failure(failures::kCannotCreate, "No window");
    // USERDATA is set before the procedure is replaced, so procedure never runs without an object.
    // Messages sent during CreateWindowExA went to DefWindowProcA.
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32FormWindow::procedure));
    // The display's power, so that the scene rests while it is dark (none
    // before Vista: then only the monitor-power command tells).
    using Register = HPOWERNOTIFY(WINAPI*)(HANDLE, LPCGUID, DWORD);
    // The function is looked up at run time so the program still loads where user32 lacks it;
    // powerNotice_ then stays null.
    if (const auto registerPower = reinterpret_cast<Register>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "RegisterPowerSettingNotification")))) {
        powerNotice_ = registerPower(window_, &kConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
    }
    // The system's timers are served on its clock tick, about 15.6 ms
    // unless a program asks for more: while the scene runs they keep their
    // intervals to the millisecond.
    if (topMost) fineTimers_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    // 0 and 1 mean the hardware's default rate, which counts as 60 Hz.
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1) {
        pacer_.setRate(mode.dmDisplayFrequency);
    }
}

// The procedure and USERDATA are reset before DestroyWindow, so messages sent during destruction
// never reach this half-destroyed object. After that the bitmap is forgotten, pending GDI work is
// flushed and the image lets go of the DIB's memory before the members holding it are freed.
Win32FormWindow::~Win32FormWindow() {
    if (fineTimers_) timeEndPeriod(1);
    if (window_ != nullptr) {
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        using Unregister = BOOL(WINAPI*)(HPOWERNOTIFY);
        if (const auto unregisterPower = reinterpret_cast<Unregister>(reinterpret_cast<void*>(
                GetProcAddress(GetModuleHandleA("user32.dll"), "UnregisterPowerSettingNotification")));
            unregisterPower != nullptr && powerNotice_ != nullptr) {
            unregisterPower(powerNotice_);
        }
        DestroyWindow(window_);
    }
    if (dib_) gdi_.forget(*dib_);
    GdiFlush();
    image_.detach();
    magnifier_.fit(1, 0, 0, false);
}

LRESULT CALLBACK Win32FormWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null before the constructor stores the pointer and after the destructor clears it.
    auto* self = reinterpret_cast<Win32FormWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT Win32FormWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // Read once, so every case tests the same pointer for the whole message.
    FormInput* input = input_;
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(window_, &paint);
            // `true` invalidates the composer, so the whole frame is composed again, not only what
            // changed since the last present.
            present(dc, true);
            EndPaint(window_, &paint);
            return 0;
        }
        case WM_ERASEBKGND: return 1;  // the image covers the whole window
        case WM_STYLECHANGING:
            // Made a child (embedded in a host window): no longer a popup.
            if (wParam == static_cast<WPARAM>(GWL_STYLE)) {
                auto* change = reinterpret_cast<STYLESTRUCT*>(lParam);
                if ((change->styleNew & WS_CHILD) != 0) change->styleNew &= ~WS_POPUP;
            }
            return 0;
        case WM_SIZE:
            // The image follows the window's size, however it was changed.
            resizeImage(LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_MOUSEMOVE:
            if (input != nullptr) {
                input->MouseMove(buttonState(wParam), shiftState(), logical(GET_X_LPARAM(lParam)),
                                 logical(GET_Y_LPARAM(lParam)));
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: {
            // The same codes as the bits of buttonState.
            const std::int16_t button = message == WM_LBUTTONDOWN ? 1 : message == WM_RBUTTONDOWN ? 2 : 4;
            if (input != nullptr) {
                input->MouseDown(button, shiftState(), logical(GET_X_LPARAM(lParam)), logical(GET_Y_LPARAM(lParam)));
            }
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            if (input != nullptr) input->MouseUp();
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // The virtual-key code is passed narrowed to 16 bits; the key-up message never reaches
            // the form.
            if (input != nullptr) input->KeyDown(static_cast<std::int16_t>(wParam), shiftState());
            return 0;
        case WM_SYSKEYUP:
            return 0;  // no system menu for Alt or F10
        case WM_KILLFOCUS:
            if (input != nullptr) input->LostFocus();
            return 0;
        case WM_ACTIVATEAPP:
            // FALSE means another application is being activated.
            if (wParam == FALSE && input != nullptr) input->LostFocus();
            return 0;
        case WM_SYSCOMMAND:
            // No other screensaver over this one, and no sleep request of
            // its own: the system's schedule holds.
            if ((wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
            // The monitors go off (2) or on again (-1); the system still
            // does what the command says.
            if ((wParam & 0xFFF0) == SC_MONITORPOWER && input != nullptr && (lParam == 2 || lParam == -1)) {
                input->DisplayPower(lParam == -1);
            }
            break;
        case WM_POWERBROADCAST:
            if (wParam == PBT_POWERSETTINGCHANGE && input != nullptr) {
                const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
                // 0 off, 1 on, 2 dimmed (still showing).
                if (setting != nullptr && IsEqualGUID(setting->PowerSetting, kConsoleDisplayState) &&
                    setting->DataLength >= sizeof(DWORD)) {
                    input->DisplayPower(*reinterpret_cast<const DWORD*>(setting->Data) != 0);
                }
                // TRUE answers every power-setting change while input exists; other broadcasts
                // take the default path.
                return TRUE;
            }
            break;
        case WM_CLOSE:
            if (input != nullptr) {
                // With input attached, closing is left to the form; without it DefWindowProcA
                // destroys the window.
                input->CloseRequest();
                return 0;
            }
            break;
        case WM_ENDSESSION:
            // A nonzero wParam means the session really ends, not that ending was cancelled.
            if (wParam != FALSE && input != nullptr) input->Terminate();
            return 0;
        default: break;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
}

// std::lround rounds to the nearest pixel, halves away from zero.
int Win32FormWindow::pixels(float twips) const { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

void Win32FormWindow::SetCaption(const std::string& caption) { SetWindowTextW(window_, widen(caption).c_str()); }

void Win32FormWindow::Show() {
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    SetFocus(window_);
}

// Negative widths or heights become 0. With k = 2 and geometry_ {10, 5, 410, 305}, the window goes
// to (20, 10) at 800 x 600 device pixels. The WM_SIZE that MoveWindow causes finds the sizes
// unchanged, so resizeImage does no work twice.
void Win32FormWindow::applyGeometry() {
    // Logical pixels, each k x k of the monitor's.
    const int k = primaryScale();
    const int width = std::max<int>(geometry_.right - geometry_.left, 0) * k;
    const int height = std::max<int>(geometry_.bottom - geometry_.top, 0) * k;
    MoveWindow(window_, geometry_.left * k, geometry_.top * k, width, height, TRUE);
    resizeImage(width, height);
}

void Win32FormWindow::SetWindowState(std::int32_t state) {
    // Only the maximised state 2 does anything; every other state is ignored.
    if (state != 2) return;
    // Maximised: the primary monitor.
    const int k = primaryScale();
    // A 1920 x 1080 screen at k = 2 becomes 960 x 540 logical pixels.
    geometry_ = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN) / k, GetSystemMetrics(SM_CYSCREEN) / k};
    applyGeometry();
}

void Win32FormWindow::SetTop(float twips) {
    // Moving keeps the height; SetLeft likewise keeps the width.
    const int height = geometry_.bottom - geometry_.top;
    geometry_.top = pixels(twips);
    geometry_.bottom = geometry_.top + height;
    applyGeometry();
}

void Win32FormWindow::SetLeft(float twips) {
    const int width = geometry_.right - geometry_.left;
    geometry_.left = pixels(twips);
    geometry_.right = geometry_.left + width;
    applyGeometry();
}

void Win32FormWindow::SetWidth(float twips) {
    // Width and height are measured from the current left or top, so moving first and sizing after
    // keeps both.
    geometry_.right = geometry_.left + pixels(twips);
    applyGeometry();
}

void Win32FormWindow::SetHeight(float twips) {
    geometry_.bottom = geometry_.top + pixels(twips);
    applyGeometry();
}

// Sizes here are device pixels and geometry_ is left as it was; an unchanged size returns before
// any window call.
void Win32FormWindow::ResizeTo(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == magnifier_.width() && height == magnifier_.height()) return;
    SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    resizeImage(width, height);
}

int Win32FormWindow::scaleFor(int width, int height) const {
    if ((GetWindowLongA(window_, GWL_STYLE) & WS_CHILD) != 0) {
        // An embedded window picks its scale from its own size against the preview picture's; a
        // top-level window keeps the primary monitor's.
        return chooseScale(0, width, height, kPreviewPictureWidth, kPreviewPictureHeight);
    }
    return primaryScale();
}

void Win32FormWindow::resizeImage(int width, int height) {
    const int k = scaleFor(width, height);
    // The early return needs an existing DIB, so the first call always builds one.
    if (width == magnifier_.width() && height == magnifier_.height() && k == magnifier_.scale() && dib_) return;
    // Pending GDI drawing into the old bitmap finishes before the bitmap is forgotten and freed.
    GdiFlush();
    if (dib_) gdi_.forget(*dib_);
    // The enlarged picture lets go of the bitmap it lived in before that
    // goes.
    magnifier_.fit(1, 0, 0, false);
    shownDib_.reset();
    magnifier_.fit(k, width, height, false);
    composer_.setScale(k);
    // The image takes the magnifier's unenlarged size, which the new DIB must match.
    image_.resize(magnifier_.imageWidth(), magnifier_.imageHeight());
    auto dib = std::make_unique<DibImage>(image_.width(), image_.height());
    // An invalid DIB leaves the image unattached but is still kept, and present then returns at
    // once.
    if (dib->valid()) {
        image_.attach(dib->bits(), true);
        gdi_.know(image_, *dib);
    }
    dib_ = std::move(dib);
    // Only an enlarged picture needs a second DIB, at the window's full size; at scale 1 the
    // image's own DIB is shown.
    if (k > 1) shownDib_ = std::make_unique<DibImage>(width, height);
    composer_.invalidate();
    if (onResize_) onResize_();
}

// Capture is released only when this window holds it, so another window's capture is left alone.
void Win32FormWindow::KeepInput(bool keep) {
    if (keep) {
        SetCapture(window_);
    } else if (GetCapture() == window_) {
        ReleaseCapture();
    }
}

void Win32FormWindow::present(HDC target, bool whole) {
    if (!dib_ || !dib_->valid()) return;
    // The raster code reads and draws on the pixels GDI wrote.
    GdiFlush();
    // At scale 1 `shown` is image_ itself; otherwise it is the magnifier's enlarged surface,
    // attached to shownDib_'s bits on first use.
    Surface& shown = magnifier_.update(image_);
    DibImage* from = dib_.get();
    if (&shown != &image_) {
        if (!shownDib_ || !shownDib_->valid()) return;
        if (!shown.attached()) shown.attach(shownDib_->bits(), true);
        from = shownDib_.get();
    }
    if (whole) composer_.invalidate();
    const auto frame = composer_.composeInPlace(shown, labels_, nullptr, &text_);
    const PixelRect& r = frame.changed;
    // Only the changed rectangle is copied, from whichever DIB backs `shown`.
    if (!r.empty()) ::BitBlt(target, r.left, r.top, r.width(), r.height(), from->dc(), r.left, r.top, SRCCOPY);
    // The blit must finish reading before restore takes the labels and text off the picture again.
    GdiFlush();
    composer_.restore(shown);
}

void Win32FormWindow::Refresh() {
    // A hidden window neither draws nor counts as a shown frame for the pacer.
    if (!IsWindowVisible(window_)) return;
    pacer_.shown();
    const HDC dc = GetDC(window_);
    present(dc, false);
    ReleaseDC(window_, dc);
}

}  // namespace lumaris::win32_backend
