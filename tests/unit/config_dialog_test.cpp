// The settings dialog's logic through a fake view: the load, the Music rule,
// the folder button, OK, Cancel, the web label and the read-me button.
#include <gtest/gtest.h>

#include <map>

#include "dialog/frm_config.h"
#include "dialog/layout.h"
#include "fakes.h"
#include "startup/lumz_submain.h"

namespace lumaris {
namespace {

using testing::CallLog;

// The controls in memory, with their initial states from the layout table.
// Out of range, the logic itself must refuse a speed: the view takes any.
using FakeView = null_backend::MemoryConfigWindow;

// Each test builds one of these; form is declared last so the module, fake platform and view it is
// constructed from already exist when its initializer runs.
struct Dialog {
    testing::FakePlatform fake;
    FakeView view;
    LumzSubMain module;
    FrmConfig form{module, fake.platform, view};
    Dialog() {
        module.AppTitle = " Lumaris";
        // Routes every view event to the form, so a test that calls SetChecked on the view drives
        // the form's handlers the way a user click would, with no direct handler call.
        view.Connect([this](ConfigEvent event) { form.Raise(event); });
    }
    // Returns itself so seeds chain, as in set("MUSIC", "True").set("MUSICDIR", ...), and each
    // must come before Form_Load reads the store.
    Dialog& set(const std::string& key, const std::string& value) {
        fake.store.set(key, value);
        return *this;
    }
    void musicFiles(std::vector<std::string> names) { fake.files.names = std::move(names); }
    // SPEED is stored only by an OK save in the tests that use this, so its presence stands for
    // "anything was written".
    bool saved() const { return fake.store.get("SPEED").has_value(); }
};

// Music is on but the folder holds no mp3 files, so the warning shows; OK still writes both the
// flag and the folder unchanged.
TEST(ConfigLoad, MusicOnWithoutMp3sShowsTheWarningAndOkStillSaves) {
    Dialog d;
    d.set("MUSIC", "True").set("MUSICDIR", "d:\\empty");
    d.form.Form_Load();
    EXPECT_TRUE(d.view.visible[Control::lblMp3Check]);
    EXPECT_TRUE(d.view.visible[Control::lblPathName]);
    EXPECT_EQ(d.view.path, "d:\\empty");
    // Filtering out the settings reads leaves the folder probe as the first platform call: the
    // stored folder plus a backslash and *.mp3.
    EXPECT_EQ(d.fake.without("GetSetting").front(), "Dir(d:\\empty\\*.mp3)");
    d.form.cmdOk_Click();
    EXPECT_TRUE(d.view.closed);
    EXPECT_EQ(d.fake.store.get("MUSIC"), "True");
    EXPECT_EQ(d.fake.store.get("MUSICDIR"), "d:\\empty");
}

// With MUSIC unseeded, music counts as off: its controls hide, and OK saves "False" but keeps the
// stored folder as it was.
TEST(ConfigLoad, MusicOffHidesItsThreeControlsAndKeepsTheFolder) {
    Dialog d;
    d.set("MUSICDIR", "c:\\tunes\\");
    d.musicFiles({"a.mp3"});
    d.form.Form_Load();
    EXPECT_FALSE(d.view.visible[Control::lblPathName]);
    EXPECT_FALSE(d.view.visible[Control::cmdDirPath]);
    EXPECT_FALSE(d.view.visible[Control::lblMp3Check]);
    d.form.cmdOk_Click();
    EXPECT_EQ(d.fake.store.get("MUSIC"), "False");
    EXPECT_EQ(d.fake.store.get("MUSICDIR"), "c:\\tunes\\");
}

// The literal's four backslashes are two at run time, so the probe joins a separator onto the
// default folder without checking for one already there.
TEST(ConfigLoad, TheDefaultFolderGetsADoubledSeparator) {
    Dialog d;
    d.form.Form_Load();
    EXPECT_EQ(d.fake.without("GetSetting").front(), "Dir(c:\\\\*.mp3)");
}

TEST(MusicRule, CheckingShowsTheFolderAndChecksItUncheckingHidesAll) {
    Dialog d;
    d.set("MUSICDIR", "e:\\songs");
    d.form.Form_Load();
    // Clearing after load leaves the log holding only what checking the box causes, which the
    // expectation below pins to a single folder probe.
    d.fake.log.clear();
    d.view.SetChecked(Check::chkMusic, true);
    EXPECT_TRUE(d.module.cfg.cfgMusic);
    EXPECT_EQ(d.view.path, "e:\\songs");
    EXPECT_TRUE(d.view.visible[Control::lblPathName]);
    EXPECT_TRUE(d.view.visible[Control::cmdDirPath]);
    EXPECT_TRUE(d.view.visible[Control::lblMp3Check]);
    EXPECT_EQ(d.fake.log, (CallLog{"Dir(e:\\songs\\*.mp3)"}));
    d.view.SetChecked(Check::chkMusic, false);
    EXPECT_FALSE(d.module.cfg.cfgMusic);
    EXPECT_FALSE(d.view.visible[Control::lblPathName]);
    EXPECT_FALSE(d.view.visible[Control::cmdDirPath]);
    EXPECT_FALSE(d.view.visible[Control::lblMp3Check]);
}

// The chosen path carries quotes, a semicolon and accented letters; it must reach cfg and the
// label verbatim, and the uppercase "x.MP3" is enough to hide the warning.
TEST(DirectoryButton, ANewFolderShowsAtOnceAndCancelSavesNothing) {
    Dialog d;
    d.set("MUSIC", "True");
    d.form.Form_Load();
    d.fake.shell.chosen = "/home/me/My \"Songs\"; été";
    d.musicFiles({"x.MP3"});
    d.form.cmdDirPath_Click();
    EXPECT_EQ(d.module.cfg.cfgMusicDir, "/home/me/My \"Songs\"; été");
    EXPECT_EQ(d.view.path, "/home/me/My \"Songs\"; été");
    EXPECT_FALSE(d.view.visible[Control::lblMp3Check]);
    // outstanding counts shell allocations not yet freed; zero means the item list from the browse
    // was released.
    EXPECT_EQ(d.fake.shell.outstanding, 0) << "the item list is freed";
    d.form.cmdCancel_Click();
    EXPECT_TRUE(d.view.closed);
    // The new folder lived only in cfg: Cancel closes without writing anything to the store.
    EXPECT_FALSE(d.saved());
}

// The first click uses the shell's default choice, the second an empty path; neither may overwrite
// the folder or leave an allocation unfreed.
TEST(DirectoryButton, ACancelledOrPathlessChoiceChangesNothing) {
    Dialog d;
    d.set("MUSIC", "True").set("MUSICDIR", "f:\\keep");
    d.form.Form_Load();
    d.form.cmdDirPath_Click();  // cancelled
    d.fake.shell.chosen = "";    // a place without a file-system path
    d.form.cmdDirPath_Click();
    EXPECT_EQ(d.module.cfg.cfgMusicDir, "f:\\keep");
    EXPECT_EQ(d.view.path, "f:\\keep");
    EXPECT_EQ(d.fake.shell.outstanding, 0);
}

// Called directly on a bare fake, so the log shows the whole sequence: browse with its title and
// flag 1, path lookup into a 512-character buffer, then the free.
TEST(Browsefolder, AsksWithItsTitleAndFlagAndA512CharacterBuffer) {
    testing::FakePlatform fake;
    fake.shell.chosen = "/music";
    EXPECT_EQ(browsefolder(0, fake.platform), "/music");
    EXPECT_EQ(fake.log, (CallLog{"SHBrowseForFolderA(0, Browse for folder, 1)", "SHGetPathFromIDListA(item, 512)",
                                 "CoTaskMemFree"}));
    fake.shell.chosen = std::string(600, 'a');
    // 600 characters exceed the 512-character buffer, so the lookup yields no path and the result
    // is empty.
    EXPECT_EQ(browsefolder(0, fake.platform), "") << "a path longer than the buffer is no path";
}

// Zero audio devices override both stored "True" values: one information box, both boxes and the
// folder label hidden, and OK saves both off.
TEST(ConfigLoad, NoSoundDeviceOneMessageBothHiddenAndSavedOff) {
    Dialog d;
    d.set("MUSIC", "True").set("SOUND", "True");
    d.fake.audio.devices = 0;
    d.form.Form_Load();
    ASSERT_EQ(d.fake.ui.shown.size(), 1u);
    EXPECT_EQ(d.fake.ui.shown[0].text, "Your system sound is not set up.");
    EXPECT_EQ(d.fake.ui.shown[0].style, kMbIconInformation);
    EXPECT_EQ(d.fake.ui.shown[0].title, "Sound Problem");
    EXPECT_FALSE(d.view.visible[Control::chkMusic]);
    EXPECT_FALSE(d.view.visible[Control::chkSound]);
    EXPECT_FALSE(d.view.visible[Control::lblPathName]);
    d.form.cmdOk_Click();
    EXPECT_EQ(d.fake.store.get("MUSIC"), "False");
    EXPECT_EQ(d.fake.store.get("SOUND"), "False");
}

// Each checked box saves "True", and the bar's value 140 is saved as its text.
TEST(ConfigOk, NightAndBalloonBothSavedAndTheMouseFollowsItsBox) {
    Dialog d;
    d.form.Form_Load();
    d.view.SetChecked(Check::chkNightMode, true);
    d.view.SetChecked(Check::chkBalloon, true);
    d.view.SetChecked(Check::chkMouseEvent, true);
    d.view.speed = 140;
    d.form.cmdOk_Click();
    EXPECT_EQ(d.fake.store.get("NIGHTMODE"), "True");
    EXPECT_EQ(d.fake.store.get("BALLOON"), "True");
    EXPECT_EQ(d.fake.store.get("MOUSE"), "True");
    EXPECT_EQ(d.fake.store.get("SPEED"), "140");
}

// A stored speed outside the bar: the box, then every other control shows
// its setting; OK saves what the user sees and keeps the speed as stored
// until the user moves the bar.
TEST(ConfigLoad, ASpeedOutsideTheBarCostsOnlyItself) {
    // Runs the scenario twice: OK with the bar untouched, then after the user moves it to 120.
    for (const bool moved : {false, true}) {
        Dialog d;
        d.set("SPEED", "200").set("MOUSE", "True").set("NIGHTMODE", "True").set("MUSIC", "True");
        d.set("MUSICDIR", "Z:\\songs");
        d.form.Form_Load();
        ASSERT_EQ(d.fake.ui.shown.size(), 1u);
        EXPECT_EQ(d.fake.ui.shown[0].title, "Error loading config form");
        // Only the speed raises an error, and the rest of the load carries on, as the checks on
        // the boxes and path show.
        EXPECT_EQ(d.fake.ui.shown[0].text, "380-Invalid property value");
        EXPECT_TRUE(d.view.checked[Check::chkMouseEvent] && d.view.checked[Check::chkNightMode]);
        EXPECT_EQ(d.view.path, "Z:\\songs");
        if (moved) d.view.speed = 120;
        d.form.cmdOk_Click();
        EXPECT_EQ(d.fake.store.get("SPEED"), moved ? "120" : "200");
        EXPECT_EQ(d.fake.store.get("MOUSE"), "True");
        EXPECT_EQ(d.fake.store.get("NIGHTMODE"), "True");
        EXPECT_EQ(d.fake.store.get("MUSICDIR"), "Z:\\songs");
    }
}

// The failing music check shows nothing, and the SOUND write failure is reported once by
// saveconfig; the later steps still run, so the default speed 100 is saved and the dialog closes.
TEST(ConfigOk, AFailingStepIsPassedOverAndTheDialogStillCloses) {
    Dialog d;
    d.form.Form_Load();
    d.fake.files.fails = true;  // the music check fails
    d.fake.store.failOnKey = "SOUND";
    d.form.cmdOk_Click();
    EXPECT_TRUE(d.view.closed);
    EXPECT_EQ(d.fake.store.get("SPEED"), "100");
    ASSERT_EQ(d.fake.ui.shown.size(), 1u) << "saveconfig reports its own failure";
    EXPECT_EQ(d.fake.ui.shown[0].title, "Error in main sub saveconfig");
}

// Both links open through ShellExecuteA with show flag 1; the read-me path joins the application
// folder and file name with a backslash, and neither click shows a message.
TEST(ConfigLinks, WebAddressAndReadMeThroughTheShell) {
    Dialog d;
    d.form.lblURL_Click();
    d.form.Command1_Click();
    EXPECT_EQ(d.fake.log, (CallLog{"ShellExecuteA(0, NULL, https://qnvesmire.example, NULL, NULL, 1)",
                                   "ShellExecuteA(0, NULL, /opt/lumaris\\lumzreadme.txt, NULL, NULL, 1)"}));
    EXPECT_TRUE(d.fake.ui.shown.empty());
}

// Speed and Url have no access key of their own; the speed's key comes from its caption, so the
// eleven distinct letters show that no two controls share a key.
TEST(DialogKeyboard, TabFollowsTheScreenAndEveryControlHasItsOwnKey) {
    using R = ControlRole;
    EXPECT_EQ(focusOrder(), (std::vector<R>{R::Url, R::ReadMe, R::Speed, R::Balloon, R::Civilization, R::NightMode,
                                            R::Sound, R::MouseEvent, R::Music, R::DirPath, R::Ok, R::Cancel}));
    std::string keys;
    for (const R role : focusOrder()) {
        if (role != R::Speed && role != R::Url) keys += accessKey(dialogControl(role).caption);
    }
    keys += accessKey(dialogControl(R::SpeedCaption).caption);
    EXPECT_EQ(keys, "rbinsdmtocp");
    // shownText drops the access-key marker, leaving the caption as the user reads it.
    EXPECT_EQ(shownText(dialogControl(R::DirPath).caption), "Directory");
}

}  // namespace
}  // namespace lumaris
