// The settings dialog's controls: kind, caption, tooltip, place and size in
// twips, initial state and look. Every toolkit
// builds the dialog from this one table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumaris {

inline constexpr const char* kConfigCaption = "Configuration";
inline constexpr int kConfigWidthTwips = 5115;
inline constexpr int kConfigHeightTwips = 5535;

enum class ControlKind { Label, PushButton, CheckBox, HScrollBar };
enum class ControlLook {
    Plain,  // the theme's text colour, the dialog's font
    Title,  // bold 12 pt, blue
    Bold,   // bold
    Link,   // blue, underlined, a hand pointer over it
};
// What a control stands for, so that a toolkit can connect it.
enum class ControlRole {
    Other, Title, Version, Credit, Url, ReadMe, SpeedCaption, SpeedLow, Speed, SpeedHigh,
    Balloon, Civilization, NightMode, Sound, MouseEvent, Music, DirPath, PathName, Mp3Check, Ok, Cancel,
};

struct DialogControl {
    const char* name;
    ControlRole role;
    ControlKind kind;
    // "&" marks the access key (the letter shown underlined).
    std::string caption;
    const char* tooltip;  // null: none
    int left, top, width, height;
    bool checked = false;
    bool visible = true;
    ControlLook look = ControlLook::Plain;
    bool centred = false;
    bool sizedToText = false;
    bool wraps = false;
};

// Every control, in the order of the table (not the focus order).
const std::vector<DialogControl>& dialogLayout();
const DialogControl& dialogControl(ControlRole role);

// The speed bar's steps: the arrows move it by the small step, a click
// beside the thumb by the large one.
inline constexpr int kSpeedSmallStep = 10;
inline constexpr int kSpeedLargeStep = 50;

// The controls Tab goes through, in the order they are on screen: row by
// row from the top, each row from the left. Labels never take the focus;
// the web link does.
std::vector<ControlRole> focusOrder();

// A caption as shown, without its access-key mark: "Direc&tory" is
// "Directory".
std::string shownText(const std::string& caption);

// A caption's access key (0: none).
char accessKey(const std::string& caption);

}  // namespace lumaris
