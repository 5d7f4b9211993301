/*
 * Holds the settings dialog's table of controls and derives from it what a toolkit needs: a
 * control looked up by role, the Tab order, and a caption's shown text and access key.
 * dialogLayout builds the table once, and the other functions only read it.
 */
#include "dialog/layout.h"

#include <algorithm>
#include <cctype>

#include "runtime/product.h"

namespace lumaris {

const std::vector<DialogControl>& dialogLayout() {
    using K = ControlKind;
    using L = ControlLook;
    using R = ControlRole;
    // Built on the first call and kept for the program's life. Rows that stop early take the
    // struct's defaults: unchecked, visible, plain look, not centred, not sized to text, not
    // wrapped. Positions and sizes are in twips.
    static const std::vector<DialogControl> table = {
        {"Label1", R::Title, K::Label, "Lumaris Screensaver", nullptr, 195, 45, 3225, 300, false, true, L::Title,
         true, true},
        {"Label6", R::Version, K::Label, "v2.1", nullptr, 3480, 120, 315, 195, false, true, L::Plain, false, true},
        {"Label5", R::Credit, K::Label, std::string("by ") + kAuthorName + " - Distribute Freely!", nullptr, 720, 360,
         3075, 315, false, true, L::Plain, true, false, true},
        {"lblURL", R::Url, K::Label, kPublisherHost, nullptr, 1440, 600, 1425, 195, false, true, L::Link, false,
         true},
        {"Command1", R::ReadMe, K::PushButton, "&ReadMe", nullptr, 3240, 600, 855, 375},
        {"Label2", R::SpeedCaption, K::Label, "S&peed", nullptr, 1680, 1320, 555, 195, false, true, L::Bold, false,
         true},
        {"Label3(0)", R::SpeedLow, K::Label, "Vacation", nullptr, 510, 1575, 900, 300},
        {"scrSpeed", R::Speed, K::HScrollBar, "", nullptr, 1215, 1575, 1575, 255},
        {"Label3(1)", R::SpeedHigh, K::Label, "Shore Leave", nullptr, 2880, 1575, 1005, 300},
        {"chkBalloon", R::Balloon, K::CheckBox, "&Balloon (Mouse)", nullptr, 480, 1920, 1695, 375, false},
        {"chkCivilization", R::Civilization, K::CheckBox, "C&ivilization", "Building up paradise", 480, 2400, 1215,
         255, true},
        {"chkNightMode", R::NightMode, K::CheckBox, "&Night Mode", nullptr, 2280, 2400, 1575, 255, true},
        {"chkSound", R::Sound, K::CheckBox, "&Sound", "Background sound", 480, 2760, 1215, 255, true},
        {"chkMouseEvent", R::MouseEvent, K::CheckBox, "&Disable mouseovers", "Moving mouse doesn't stop saver", 2280,
         2760, 1815, 255, true},
        {"chkMusic", R::Music, K::CheckBox, "&Music", "Play mp3's", 480, 3120, 855, 195, true},
        {"cmdDirPath", R::DirPath, K::PushButton, "Direc&tory", nullptr, 1320, 3120, 855, 255},
        {"lblPathName", R::PathName, K::Label, "Current Directory", nullptr, 480, 3480, 3735, 255},
        {"lblMp3Check", R::Mp3Check, K::Label, "(No mp3's in this directory)", nullptr, 480, 3720, 2175, 255,
         false, false},
        {"cmdOk", R::Ok, K::PushButton, "&Ok", nullptr, 1080, 4200, 975, 495},
        {"cmdCancel", R::Cancel, K::PushButton, "&Cancel", nullptr, 2520, 4200, 975, 495},
    };
    return table;
}

const DialogControl& dialogControl(ControlRole role) {
    for (const DialogControl& c : dialogLayout()) {
        if (c.role == role) return c;
    }
    // A role with no row, such as Other, gets the first row (the title), so callers always receive
    // a valid reference.
    return dialogLayout().front();
}

std::vector<ControlRole> focusOrder() {
    std::vector<const DialogControl*> controls;
    for (const DialogControl& c : dialogLayout()) {
        // Labels are left out unless they have the link look, so the web address takes focus and
        // plain, bold and title labels do not.
        if (c.kind != ControlKind::Label || c.look == ControlLook::Link) controls.push_back(&c);
    }
    // Sorts by top, then by left; stable_sort keeps table order for controls at the same spot. For
    // example, Url (top 600, left 1440) comes before ReadMe (600, 3240), and Civilization (2400,
    // 480) comes before NightMode (2400, 2280).
    std::stable_sort(controls.begin(), controls.end(), [](const DialogControl* a, const DialogControl* b) {
        return a->top != b->top ? a->top < b->top : a->left < b->left;
    });
    std::vector<ControlRole> roles;
    for (const DialogControl* c : controls) roles.push_back(c->role);
    return roles;
}

std::string shownText(const std::string& caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // An ampersand makes the loop take the next character as is, so "&&" shows one "&". A
        // trailing "&" has no next character and is kept.
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

char accessKey(const std::string& caption) {
    const std::size_t at = caption.find('&');
    // Only the first ampersand counts, and one at the very end gives 0. The key is lower-cased, so
    // "&Ok" gives 'o'.
    if (at == std::string::npos || at + 1 >= caption.size()) return 0;
    return static_cast<char>(std::tolower(static_cast<unsigned char>(caption[at + 1])));
}

}  // namespace lumaris
