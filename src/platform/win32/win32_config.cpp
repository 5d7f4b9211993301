/*
 * Builds the settings dialog as an ordinary top-level window that behaves like a dialog. The
 * constructor registers the class and creates every control from dialogLayout() in focusOrder(),
 * so that creation order is Tab order. It attaches tooltips, sets the z-order and sizes everything
 * through layOut at the monitor's density. All layout values are twips; pixels() turns them into
 * pixels at dpi_, and layOut remakes the four fonts whenever the density changes. procedure
 * forwards messages to handle through the object pointer stored at WM_NCCREATE. handle turns
 * clicks into ConfigEvents through raise, keeps the focus across activation, colours labels and
 * drives the speed bar. Close destroys the window once and then calls onClose_.
 */
#include "platform/win32/win32_config.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_text.h"
#include "runtime/failure.h"

namespace lumaris::win32_backend {

namespace {

// Window class name for the dialog frame; the constructor registers it and creates the frame with
// it.
constexpr const char* kConfigClass = "LumarisConfig";
// Sent when the dialog moves to a monitor of another density (Windows 8.1
// and later); the headers name it only for newer targets.
constexpr UINT kDpiChanged = 0x02E0;
// Face used when it is installed; otherwise makeFont copies the description of DEFAULT_GUI_FONT.
constexpr const char* kDialogFace = "MS Sans Serif";
// Control ids are this plus the control's index in dialogLayout(). OK and Cancel are the
// exceptions: they take IDOK and IDCANCEL, so that WM_COMMAND and IsDialogMessageA recognise them.
constexpr int kFirstControlId = 100;

// Enumeration callback: sets the bool behind found and returns 0, which stops the enumeration at
// the first match.
int CALLBACK noteFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// True when any font family on the screen DC matches face; DEFAULT_CHARSET lets a family of any
// character set match.
bool fontInstalled(const char* face) {
    LOGFONTA wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    // lstrcpynA truncates the face to LF_FACESIZE characters, terminator included.
    lstrcpynA(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    const HDC screen = GetDC(nullptr);
    EnumFontFamiliesExA(screen, &wanted, noteFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// The height is negative, so it names the character height rather than the cell. For 8 points at
// 96 dpi it is -MulDiv(8, 96, 72) = -11 pixels; at 144 dpi it is -16.
HFONT makeFont(int points, bool bold, bool underline, int dpi) {
    const int height = -MulDiv(points, dpi, 72);
    if (!fontInstalled(kDialogFace)) {
        // The system's dialog font, in the size and look asked for.
        LOGFONTA font{};
        // Copies the stock font's LOGFONT, so only height, weight and underline differ from it.
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
        font.lfHeight = height;
        font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        font.lfUnderline = underline ? TRUE : FALSE;
        return CreateFontIndirectA(&font);
    }
    return CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline ? TRUE : FALSE, FALSE,
                       ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, kDialogFace);
}

// The extent of a label's text in its font.
SIZE textSize(HWND window, HFONT font, const std::string& text) {
    const HDC dc = GetDC(window);
    // The font must be selected into the DC for the extent to be measured in it. The old object is
    // put back before the DC is released.
    const HGDIOBJ previous = SelectObject(dc, font);
    SIZE size{};
    const std::wstring wide = widen(text);
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return size;
}

// The pixel density of the monitor a window is on (of the primary monitor
// for none): from the system's per-monitor call where it has one (Windows
// 10 and later), else the screen's.
int densityOf(HWND window) {
    using ForWindow = UINT(WINAPI*)(HWND);
    // Looked up once at run time. The pointer is null where user32 has no such function, and the
    // screen density is used instead.
    static const auto forWindow = reinterpret_cast<ForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    if (window != nullptr && forWindow != nullptr) {
        // A zero result counts as no answer and falls through to the screen DC.
        if (const UINT dpi = forWindow(window); dpi > 0) return static_cast<int>(dpi);
    }
    const HDC screen = GetDC(nullptr);
    // LOGPIXELSY of the screen DC is the system-wide density; 96 is used when even that gives
    // nothing.
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// The window's outer size for a client area at a density.
SIZE frameFor(int width, int height, DWORD style, DWORD exStyle, int dpi) {
    using ForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    // Looked up at run time like densityOf's call. When it is absent or fails, AdjustWindowRectEx
    // adds frame sizes for the system density instead of dpi.
    static const auto forDpi = reinterpret_cast<ForDpi>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "AdjustWindowRectExForDpi")));
    RECT frame{0, 0, width, height};
    if (forDpi == nullptr || !forDpi(&frame, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    }
    // Starting from a rectangle at 0,0, the adjusted extents are the whole window, caption and
    // borders included.
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

// Popup with caption and system menu but no sizing border, so only frameFor decides the window's
// size.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
// WS_EX_CONTROLPARENT lets IsDialogMessageA's Tab search reach the controls.
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

}  // namespace

// Order matters here. The frame comes first, then every control, then the z-order fixes, then
// layOut and centring. layOut needs controls_ filled, and pixels() needs the dpi_ that layOut sets
// before the frame size is computed.
Win32ConfigWindow::Win32ConfigWindow(std::function<void()> onClose) : onClose_(std::move(onClose)) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &Win32ConfigWindow::procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kConfigClass;
    RegisterClassA(&windowClass);  // already there for a second dialog

    // The system button-face brush, which WM_CTLCOLORSTATIC returns for static controls.
    face_ = GetSysColorBrush(COLOR_BTNFACE);

    // Made at the primary monitor's density and laid out once it is there,
    // centred on that monitor.
    window_ = CreateWindowExA(kDialogExStyle, kConfigClass, kConfigCaption, kDialogStyle, 0, 0, 0, 0, nullptr,
                              nullptr, instance, this);
    // procedure already stored this object during WM_NCCREATE. Until CreateWindowExA returns,
    // window_ is still null, so the messages sent during creation go to DefWindowProcA and not to
    // handle.
    if (window_ == nullptr) throw Failure(failures::kCannotCreate, "No window for the settings dialog");

    // Tooltip window owned by the dialog. If it cannot be made, tooltips_ stays null and no tools
    // are added below.
    tooltips_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance, nullptr);

    // The controls in the order they are on screen: the order of creation is
    // the order Tab follows. Labels come after them.
    const auto& table = dialogLayout();
    // Indices into table: first the index of each role of focusOrder(), then every remaining index
    // (the labels) in table order.
    std::vector<std::size_t> order;
    for (const ControlRole role : focusOrder()) {
        const auto at = std::find_if(table.begin(), table.end(), [&](const DialogControl& c) { return c.role == role; });
        order.push_back(static_cast<std::size_t>(at - table.begin()));
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
    }
    for (const std::size_t index : order) {
        const DialogControl& c = table[index];
        const char* className = "STATIC";
        DWORD controlStyle = WS_CHILD | WS_CLIPSIBLINGS | (c.visible ? WS_VISIBLE : 0);
        // Ids follow the table index whatever the creation order; the control at index 3, for
        // example, gets 103.
        int id = kFirstControlId + static_cast<int>(index);
        switch (c.kind) {
            case ControlKind::Label:
                // Only a label that wraps breaks its text into lines.
                controlStyle |= (c.centred ? SS_CENTER : c.wraps ? SS_LEFT : SS_LEFTNOWORDWRAP);
                // Only a caption with an access key ("S&peed") has its "&"
                // read as one.
                if (accessKey(c.caption) == 0) controlStyle |= SS_NOPREFIX;
                // SS_NOTIFY makes the link label send STN_CLICKED, which handle turns into
                // lblURL_Click.
                if (c.role == ControlRole::Url) controlStyle |= SS_NOTIFY;
                // A long path is shortened with an ellipsis in its middle, so both its start and
                // its file name stay visible.
                if (c.role == ControlRole::PathName) controlStyle |= SS_PATHELLIPSIS;
                break;
            case ControlKind::PushButton:
                className = "BUTTON";
                // BS_DEFPUSHBUTTON draws OK as the default. DM_GETDEFID in handle also reports
                // IDOK, so Enter routed through IsDialogMessageA presses it.
                controlStyle |= WS_TABSTOP | (c.role == ControlRole::Ok ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
                if (c.role == ControlRole::Ok) id = IDOK;
                if (c.role == ControlRole::Cancel) id = IDCANCEL;
                break;
            case ControlKind::CheckBox:
                className = "BUTTON";
                controlStyle |= WS_TABSTOP | BS_AUTOCHECKBOX;
                break;
            case ControlKind::HScrollBar:
                className = "SCROLLBAR";
                controlStyle |= WS_TABSTOP | SBS_HORZ;
                break;
        }
        const HWND child = CreateWindowExA(0, className, c.caption.c_str(), controlStyle, 0, 0, 0, 0, window_,
                                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        // The initial check state is set with BM_SETCHECK directly, so no click event is raised
        // for it.
        if (c.kind == ControlKind::CheckBox) SendMessageA(child, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
        // The bar starts at the fixed speed limits. speedMin_ and speedMax_ hold that range for
        // the clamping in scroll until SetSpeedRange changes it.
        if (c.kind == ControlKind::HScrollBar) {
            speedMin_ = kSpeedMin;
            speedMax_ = kSpeedMax;
            SetScrollRange(child, SB_CTL, speedMin_, speedMax_, FALSE);
        }
        if (c.tooltip != nullptr && tooltips_ != nullptr) {
            TOOLINFOA tool{};
            // The version-1 structure size, which ends with lpszText.
            tool.cbSize = TTTOOLINFOA_V1_SIZE;
            // TTF_IDISHWND makes uId the control's handle, and TTF_SUBCLASS lets the tooltip watch
            // the control's mouse messages itself.
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.hwnd = window_;
            tool.uId = reinterpret_cast<UINT_PTR>(child);
            tool.lpszText = const_cast<char*>(c.tooltip);
            SendMessageA(tooltips_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
        }
        // controls_ maps each role to its handle for control(); looks_ maps each handle to its
        // look for WM_CTLCOLORSTATIC.
        controls_[c.role] = child;
        looks_[child] = c.look;
    }
    // Labels lie under the other controls where they overlap them, a later
    // one of the table over an earlier one; the others keep the focus order
    // among themselves.
    for (auto c = table.rbegin(); c != table.rend(); ++c) {
        // Walking the table backwards and sending each label to the bottom leaves the first label
        // lowest. All labels end up below every non-label control.
        if (c->kind == ControlKind::Label) {
            SetWindowPos(controls_[c->role], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
    // The "Speed" label's access key goes to the control after it: the
    // label sits just above the speed bar.
    const HWND bar = control(ControlRole::Speed);
    // The window just before the bar in z-order. The caption is inserted after it, directly before
    // the bar, so the Tab search from the caption lands on the bar; when nothing precedes the bar,
    // the caption goes to the top.
    const HWND before = GetWindow(bar, GW_HWNDPREV);
    SetWindowPos(control(ControlRole::SpeedCaption), before != nullptr ? before : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The density of the monitor the window was created on, measured before it is shown.
    layOut(densityOf(window_));
    // pixels() uses the dpi_ that layOut has just set. The client area is the layout's twips size,
    // and frameFor adds the frame.
    const SIZE size = frameFor(pixels(kConfigWidthTwips), pixels(kConfigHeightTwips), kDialogStyle, kDialogExStyle, dpi_);
    // Centred on the primary screen: a 500×400 frame on a 1920×1080 screen goes to (710, 340).
    SetWindowPos(window_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Runs at construction and on every density change. It remakes the fonts for dpi, moves and sizes
// each control and gives it its font. The old fonts are deleted only at the end, because the
// controls use them until WM_SETFONT replaces them.
void Win32ConfigWindow::layOut(int dpi) {
    dpi_ = dpi;
    const HFONT old[] = {plain_, bold_, title_, link_};
    plain_ = makeFont(8, false, false, dpi);
    bold_ = makeFont(8, true, false, dpi);
    title_ = makeFont(12, true, false, dpi);
    link_ = makeFont(8, false, true, dpi);
    for (const DialogControl& c : dialogLayout()) {
        const HWND child = control(c.role);
        const HFONT controlFont = font(c.look);
        int w = pixels(c.width), h = pixels(c.height);
        // A label sized to its text takes the measured extent instead of the table size. A centred
        // one keeps the table width, so its text has room to centre.
        if (c.sizedToText && !c.centred) {
            const SIZE text = textSize(window_, controlFont, shownText(c.caption));
            w = text.cx;
            h = text.cy;
        }
        // Table twips converted at the new dpi_: 1440 twips is 96 pixels at 96 dpi and 144 pixels
        // at 144 dpi.
        SetWindowPos(child, nullptr, pixels(c.left), pixels(c.top), w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        // TRUE redraws the control in its new font at once.
        SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont), TRUE);
    }
    for (HFONT f : old) {
        if (f != nullptr) DeleteObject(f);
    }
}

// GWLP_USERDATA is cleared first, so procedure hands the destroy messages to DefWindowProcA and
// not to this object. Unlike Close, the destructor does not call onClose_.
Win32ConfigWindow::~Win32ConfigWindow() {
    if (window_ != nullptr) {
        SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    for (HFONT f : {plain_, bold_, title_, link_}) {
        if (f != nullptr) DeleteObject(f);
    }
}

// Twips to pixels at dpi_, rounded to the nearest pixel with 1440 twips per inch; 100 twips at 96
// dpi is lround(6.67) = 7.
int Win32ConfigWindow::pixels(float twips) const {
    return static_cast<int>(std::lround(static_cast<double>(twips) * dpi_ / 1440.0));
}

// Normal and any other look use the plain font.
HFONT Win32ConfigWindow::font(ControlLook look) const {
    switch (look) {
        case ControlLook::Title: return title_;
        case ControlLook::Bold: return bold_;
        case ControlLook::Link: return link_;
        default: return plain_;
    }
}

// One procedure serves every dialog of this class. WM_NCCREATE stores the object from
// lpCreateParams, and a message is forwarded only while that object's window_ is this window. This
// leaves out messages during creation, after Close and during destruction.
LRESULT CALLBACK Win32ConfigWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32ConfigWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr || self->window_ != window) return DefWindowProcA(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

// An event with no events_ handler set is dropped.
void Win32ConfigWindow::raise(ConfigEvent event) {
    if (events_) events_(event);
}

// Stands in for a dialog procedure; anything it does not handle goes to DefWindowProcA.
LRESULT Win32ConfigWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const auto from = reinterpret_cast<HWND>(lParam);
            // IDOK and IDCANCEL come from the buttons, and also from IsDialogMessageA for Enter
            // and Escape.
            if (id == IDOK) {
                raise(ConfigEvent::cmdOk_Click);
            } else if (id == IDCANCEL) {
                raise(ConfigEvent::cmdCancel_Click);
            } else if (from == control(ControlRole::Url) && HIWORD(wParam) == STN_CLICKED) {
                raise(ConfigEvent::lblURL_Click);
            } else if (HIWORD(wParam) == BN_CLICKED) {
                // Only these four controls raise events on BN_CLICKED. The other check boxes just
                // toggle themselves as BS_AUTOCHECKBOX and are read later through Checked.
                if (from == control(ControlRole::DirPath)) raise(ConfigEvent::cmdDirPath_Click);
                if (from == control(ControlRole::ReadMe)) raise(ConfigEvent::Command1_Click);
                if (from == control(ControlRole::Music)) raise(ConfigEvent::chkMusic_Click);
                if (from == control(ControlRole::MouseEvent)) raise(ConfigEvent::chkMouseEvent_Click);
            }
            return 0;
        }
        // IsDialogMessageA asks for the default button when Enter is pressed; DC_HASDEFID marks
        // IDOK as a valid answer.
        case DM_GETDEFID: return MAKELRESULT(IDOK, DC_HASDEFID);
        case WM_NEXTDLGCTL: {
            // As a dialog does: the focus to the control named, or to the
            // next (or previous) one Tab reaches. A label's access key
            // comes here to move on to the control after the label.
            const HWND to = LOWORD(lParam) != 0 ? reinterpret_cast<HWND>(wParam)
                                                : GetNextDlgTabItem(window_, GetFocus(), wParam != 0);
            // The focus moves only to one of the dialog's own child windows.
            if (to != nullptr && IsChild(window_, to)) SetFocus(to);
            return 0;
        }
        case WM_ACTIVATE:
            // As a dialog does: the focus leaves with the window and comes
            // back to the control that had it (at first, OK).
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                // The focus is remembered only when it is inside the dialog, so focus_ keeps the
                // last control used.
                if (focus != nullptr && IsChild(window_, focus)) focus_ = focus;
            } else {
                SetFocus(focus_ != nullptr ? focus_ : control(ControlRole::Ok));
            }
            return 0;
        case WM_HSCROLL:
            // Scroll messages from any window other than the speed bar are ignored.
            if (reinterpret_cast<HWND>(lParam) == control(ControlRole::Speed)) scroll(wParam);
            return 0;
        case WM_CTLCOLORSTATIC: {
            const auto dc = reinterpret_cast<HDC>(wParam);
            const auto look = looks_.find(reinterpret_cast<HWND>(lParam));
            // Title and Link looks are drawn in blue; every other static control is drawn in
            // black.
            const bool blue = look != looks_.end() &&
                              (look->second == ControlLook::Title || look->second == ControlLook::Link);
            SetTextColor(dc, blue ? RGB(0, 0, 255) : RGB(0, 0, 0));
            // Background colour and returned brush are both the button face, so label text blends
            // into the dialog.
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(face_);
        }
        case WM_SETCURSOR:
            // Over the link label the cursor is a hand. Returning TRUE stops DefWindowProcA from
            // resetting it to the class arrow.
            if (reinterpret_cast<HWND>(wParam) == control(ControlRole::Url)) {
                SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_HAND)));
                return TRUE;
            }
            break;
        case kDpiChanged: {
            // Moved to a monitor of another density: laid out again for it,
            // where the system suggests.
            layOut(HIWORD(wParam));
            // Only the position is taken from the suggested rectangle; the size is recomputed from
            // the layout at the new density.
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            const SIZE size =
                frameFor(pixels(kConfigWidthTwips), pixels(kConfigHeightTwips), kDialogStyle, kDialogExStyle, dpi_);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, size.cx, size.cy,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_CLOSE:  // the close box: closed, nothing saved
            Close();
            return 0;
        default: break;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
}

// Works out the new position from the request and clamps it to speedMin_..speedMax_. A page step
// from near the maximum that would overshoot ends exactly at speedMax_.
void Win32ConfigWindow::scroll(WPARAM request) {
    const HWND bar = control(ControlRole::Speed);
    int position = GetScrollPos(bar, SB_CTL);
    switch (LOWORD(request)) {
        case SB_LINELEFT: position -= kSpeedSmallStep; break;
        case SB_LINERIGHT: position += kSpeedSmallStep; break;
        case SB_PAGELEFT: position -= kSpeedLargeStep; break;
        case SB_PAGERIGHT: position += kSpeedLargeStep; break;
        case SB_LEFT: position = speedMin_; break;
        case SB_RIGHT: position = speedMax_; break;
        case SB_THUMBTRACK:
        // Thumb messages carry a 16-bit position in the high word; the short cast keeps positions
        // in a negative range negative.
        case SB_THUMBPOSITION: position = static_cast<short>(HIWORD(request)); break;
        // SB_ENDSCROLL and any other code leave the position unchanged.
        default: return;
    }
    SetScrollPos(bar, SB_CTL, std::clamp(position, speedMin_, speedMax_), TRUE);
}

// For the message loop: lets IsDialogMessageA handle Tab, Enter, Escape and access keys for this
// window. Returns false once the dialog is closed.
bool Win32ConfigWindow::dialogMessage(MSG& message) {
    return window_ != nullptr && IsDialogMessageA(window_, &message) != FALSE;
}

// Keeps the clamping bounds of scroll in step with the bar's own range.
void Win32ConfigWindow::SetSpeedRange(std::int16_t min, std::int16_t max) {
    speedMin_ = min;
    speedMax_ = max;
    SetScrollRange(control(ControlRole::Speed), SB_CTL, min, max, TRUE);
}

void Win32ConfigWindow::SetSpeed(std::int16_t position) { SetScrollPos(control(ControlRole::Speed), SB_CTL, position, TRUE); }

std::int16_t Win32ConfigWindow::Speed() {
    return static_cast<std::int16_t>(GetScrollPos(control(ControlRole::Speed), SB_CTL));
}

// Maps a check-box value to its control's handle; a value outside the switch gives null.
HWND Win32ConfigWindow::check(Check box) const {
    switch (box) {
        case Check::chkSound: return control(ControlRole::Sound);
        case Check::chkMusic: return control(ControlRole::Music);
        case Check::chkCivilization: return control(ControlRole::Civilization);
        case Check::chkMouseEvent: return control(ControlRole::MouseEvent);
        case Check::chkNightMode: return control(ControlRole::NightMode);
        case Check::chkBalloon: return control(ControlRole::Balloon);
    }
    return nullptr;
}

void Win32ConfigWindow::SetChecked(Check box, bool checked) {
    const HWND button = check(box);
    // Nothing happens when the box already has that state, so only a real change raises the click
    // event below.
    if (Checked(box) == checked) return;
    SendMessageA(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    // A changed box runs its click operation, as a click does.
    if (box == Check::chkMusic) raise(ConfigEvent::chkMusic_Click);
    if (box == Check::chkMouseEvent) raise(ConfigEvent::chkMouseEvent_Click);
}

bool Win32ConfigWindow::Checked(Check box) { return SendMessageA(check(box), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Only these five controls can be shown or hidden from outside.
void Win32ConfigWindow::SetVisible(Control which, bool visible) {
    HWND target = nullptr;
    switch (which) {
        case Control::chkSound: target = control(ControlRole::Sound); break;
        case Control::chkMusic: target = control(ControlRole::Music); break;
        case Control::lblPathName: target = control(ControlRole::PathName); break;
        case Control::lblMp3Check: target = control(ControlRole::Mp3Check); break;
        case Control::cmdDirPath: target = control(ControlRole::DirPath); break;
    }
    ShowWindow(target, visible ? SW_SHOW : SW_HIDE);
}

void Win32ConfigWindow::SetPathCaption(const std::string& caption) {
    SetWindowTextW(control(ControlRole::PathName), widen(caption).c_str());
}

// window_ is cleared before DestroyWindow. procedure then stops forwarding, and a second Close or
// the destructor does nothing more. onClose_ runs last, once the window is gone.
void Win32ConfigWindow::Close() {
    if (window_ == nullptr) return;
    const HWND window = window_;
    window_ = nullptr;
    DestroyWindow(window);
    if (onClose_) onClose_();
}

void Win32ConfigWindow::SetCaption(const std::string& caption) { SetWindowTextW(window_, widen(caption).c_str()); }

// The focus starts on OK; WM_ACTIVATE in handle then keeps it across later deactivations.
void Win32ConfigWindow::Show() {
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    focus_ = control(ControlRole::Ok);
    SetFocus(focus_);
}

// Moves only the top edge to the twips position, converted at dpi_; the left edge and the size
// stay as they are.
void Win32ConfigWindow::SetTop(float twips) {
    RECT r{};
    GetWindowRect(window_, &r);
    SetWindowPos(window_, nullptr, r.left, pixels(twips), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Moves only the left edge to the twips position; the top edge and the size stay as they are.
void Win32ConfigWindow::SetLeft(float twips) {
    RECT r{};
    GetWindowRect(window_, &r);
    SetWindowPos(window_, nullptr, pixels(twips), r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Hwnd Win32ConfigWindow::hWnd() { return fromHwnd(window_); }

}  // namespace lumaris::win32_backend
