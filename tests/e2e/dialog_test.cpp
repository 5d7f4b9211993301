// The settings dialog: the real program under Xvfb (Enter, Esc, Alt+O), and
// the GTK folder chooser with a folder name full of awkward characters
// passing through the chooser, the label, the store and the music check.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "dialog/frm_config.h"
#include "e2e_support.h"
#include "platform/posix/dir_search.h"
#include "platform/gtk/gio_shell.h"
#include "platform/gtk/gtk_config_dialog.h"
#include "platform/posix/ini_store.h"
#include "platform/gtk/message_box.h"
#include "../unit/fakes.h"
#include "startup/lumz_submain.h"

namespace lumaris::e2e {
namespace {

std::string storeText(const std::string& config) {
    std::ifstream in(config + "/QN Vesmire Lumaris.ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void xdo(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()), 0) << args; }

// The window's place and size on the screen.
void geometryOf(unsigned long window, int& x, int& y, int& w, int& h) {
    std::FILE* geometry = popen(("xdotool getwindowgeometry --shell " + std::to_string(window)).c_str(), "r");
    char line[64];
    while (std::fgets(line, sizeof line, geometry) != nullptr) {
        std::sscanf(line, "X=%d", &x);
        std::sscanf(line, "Y=%d", &y);
        std::sscanf(line, "WIDTH=%d", &w);
        std::sscanf(line, "HEIGHT=%d", &h);
    }
    pclose(geometry);
}

class DialogProgram : public ::testing::Test {
protected:
    void open() {
        config = settingsFolder({});
        std::filesystem::remove(config + "/QN Vesmire Lumaris.ini");
        pid = start({"/c"}, config);
        window = waitForWindow("Configuration", 20);
        ASSERT_NE(window, 0u);
        sleepFor(0.5);
        xdo("windowfocus --sync " + std::to_string(window));
    }
    void TearDown() override { stop(pid); }
    std::string config;
    pid_t pid = -1;
    unsigned long window = 0;
};

// A desktop that declares a scale (GDK_SCALE, or Xft.dpi in the X
// resources) gets the dialog at that scale: the layout's 341 x 369 and the
// speed bar's (81, 105, 105, 17) times the scale.
TEST_F(DialogProgram, ShowsAtTheDesktopsScale) {
    const struct {
        const char* environment;
        const char* resources;
        int scale;
    } cases[] = {{"GDK_SCALE=1", "", 1}, {"GDK_SCALE=2", "", 2}, {"LUMARIS_UNUSED=", "Xft.dpi: 192", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment + std::string(" ") + c.resources);
        ASSERT_EQ(std::system(("echo '" + std::string(c.resources) + "' | xrdb -load -").c_str()), 0);
        config = settingsFolder({});
        pid = start({"/c"}, config, {c.environment, "SDL_AUDIODRIVER=disk"});
        window = waitForWindow("Configuration", 20);
        ASSERT_NE(window, 0u);
        sleepFor(1.0);
        const Screenshot shot = capture();
        int x = 0, y = 0, w = 0, h = 0;
        geometryOf(window, x, y, w, h);
        std::system("xrdb -remove");
        stop(pid);
        pid = -1;
        EXPECT_EQ(w, 341 * c.scale);
        EXPECT_EQ(h, 369 * c.scale);
        // The speed bar's trough, one colour across its width above the slider.
        const int k = c.scale, row = y + 106 * k;
        const std::uint32_t trough = shot.at(x + 84 * k, row);
        ASSERT_LT(x + w, shot.width);
        int left = x + 84 * k, right = left;
        while (left > x && shot.at(left - 1, row) == trough) --left;
        while (right < x + w && shot.at(right, row) == trough) ++right;
        EXPECT_EQ(left - x, 81 * k);
        EXPECT_EQ(right - left, 105 * k);
    }
}

TEST_F(DialogProgram, EnterSavesTheDefaults) {
    open();
    xdo("key Return");
    EXPECT_EQ(waitExit(pid, 10), 0);
    pid = -1;
    const std::string text = storeText(config);
    for (const char* line : {"SPEED=100\n", "SOUND=True\n", "MUSIC=False\n", "CIVILIZATION=True\n", "MUSICDIR=c:\\\n",
                             "MOUSE=False\n", "NIGHTMODE=False\n", "BALLOON=False\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }
}

TEST_F(DialogProgram, AltPReachesTheSpeedBarAndItsKeysMoveIt) {
    open();
    // Alt+P ("S&peed") goes to the bar: 100, +10, +50 (to the end, 150),
    // -50, -10.
    xdo("key alt+p Right Next Prior Left Return");
    EXPECT_EQ(waitExit(pid, 10), 0);
    pid = -1;
    EXPECT_NE(storeText(config).find("SPEED=90\n"), std::string::npos) << storeText(config);
}

TEST_F(DialogProgram, AToggledBoxThenEscSavesNothing) {
    open();
    // "Night Mode" sits at (152, 160) in the dialog.
    xdo("mousemove --window " + std::to_string(window) + " 158 168 click 1");
    sleepFor(0.3);
    xdo("key Escape");
    EXPECT_EQ(waitExit(pid, 10), 0);
    pid = -1;
    EXPECT_FALSE(std::filesystem::exists(config + "/QN Vesmire Lumaris.ini"));
}

TEST_F(DialogProgram, AltOSaves) {
    open();
    xdo("mousemove --window " + std::to_string(window) + " 158 168 click 1");  // Night Mode on
    sleepFor(0.3);
    xdo("key alt+o");
    EXPECT_EQ(waitExit(pid, 10), 0);
    pid = -1;
    EXPECT_NE(storeText(config).find("NIGHTMODE=True\n"), std::string::npos) << storeText(config);
}

double luminance(std::uint32_t rgb) {
    auto linear = [](std::uint32_t c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb >> 16 & 0xff) + 0.7152 * linear(rgb >> 8 & 0xff) + 0.0722 * linear(rgb & 0xff);
}

// The contrast of a text to its background inside a rectangle: the
// background is the commonest colour, the text the colour that stands out
// most from it (a glyph's core; its edges are blended).
double textContrast(const Screenshot& shot, int left, int top, int width, int height) {
    std::map<std::uint32_t, int> counts;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) ++counts[shot.at(x, y)];
    }
    std::uint32_t bg = 0;
    for (const auto& [colour, n] : counts) {
        if (n > counts[bg]) bg = colour;
    }
    double best = 1.0;
    for (const auto& [colour, n] : counts) {
        const double a = luminance(colour) + 0.05, b = luminance(bg) + 0.05;
        best = std::max(best, std::max(a, b) / std::min(a, b));
    }
    return best;
}

// Every text of the dialog reads under a light and a dark theme: the
// title, the credit, the link, "Speed" with its two ends and the check
// boxes' captions, at least 4.5:1 to what lies behind them.
TEST_F(DialogProgram, ReadableUnderLightAndDarkThemes) {
    const struct {
        const char* name;
        int left, top, width, height;
    } texts[] = {{"title", 13, 3, 200, 20},     {"credit", 60, 24, 180, 20},      {"link", 96, 40, 90, 13},
                 {"Speed", 112, 88, 37, 13},    {"Vacation", 34, 105, 50, 18},    {"Shore Leave", 192, 105, 67, 18},
                 {"Balloon", 48, 128, 80, 16},  {"Night Mode", 168, 160, 70, 16}, {"Disable", 168, 184, 100, 16}};
    for (const char* theme : {"Adwaita", "Adwaita:dark"}) {
        SCOPED_TRACE(theme);
        config = settingsFolder({});
        pid = start({"/c"}, config, {std::string("GTK_THEME=") + theme});
        window = waitForWindow("Configuration", 20);
        ASSERT_NE(window, 0u);
        sleepFor(1.0);
        const Screenshot shot = capture();
        int x = 0, y = 0, w = 0, h = 0;
        geometryOf(window, x, y, w, h);
        stop(pid);
        pid = -1;
        for (const auto& t : texts) {
            EXPECT_GE(textContrast(shot, x + t.left, y + t.top, t.width, t.height), 4.5) << t.name;
        }
    }
}

// Tab goes through the dialog's controls row by row, each row from the
// left, and comes back to OK; Alt+P ("S&peed") reaches the speed bar, which
// the "Speed" label names for screen readers.
TEST(DialogFocus, TabFollowsTheScreenAndTheSpeedLabelNamesTheBar) {
    ASSERT_TRUE(gtk::gtkAvailable());
    testing::FakePlatform fake;
    gtk::GtkConfigDialog dialog([] {});
    dialog.Show();
    GtkWidget* window = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next) {
        const char* title = gtk_window_get_title(GTK_WINDOW(w->data));
        if (title != nullptr && std::string(title) == "Configuration") window = GTK_WIDGET(w->data);
    }
    g_list_free(windows);
    ASSERT_NE(window, nullptr);
    while (gtk_events_pending()) gtk_main_iteration();

    GtkWidget* ok = gtk_window_get_focus(GTK_WINDOW(window));
    std::vector<std::pair<int, int>> places;  // (top, left) of each control Tab reaches
    for (int i = 0; i < 12; ++i) {
        gtk_widget_child_focus(window, GTK_DIR_TAB_FORWARD);
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        ASSERT_NE(focus, nullptr);
        int left = 0, top = 0;
        gtk_widget_translate_coordinates(focus, window, 0, 0, &left, &top);
        places.emplace_back(top, left);
    }
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), ok) << "twelve controls, then OK again";
    // From Cancel, after OK, round to the top and down the dialog.
    std::vector<std::pair<int, int>> fromTop(places.begin() + 1, places.end());
    EXPECT_TRUE(std::is_sorted(fromTop.begin(), fromTop.end())) << "Tab follows the screen";
    EXPECT_EQ((std::set<std::pair<int, int>>(places.begin(), places.end()).size()), 12u);

    ASSERT_TRUE(gtk_window_mnemonic_activate(GTK_WINDOW(window), GDK_KEY_p, GDK_MOD1_MASK));
    GtkWidget* bar = gtk_window_get_focus(GTK_WINDOW(window));
    ASSERT_TRUE(GTK_IS_SCROLLBAR(bar));
    AtkRelationSet* relations = atk_object_ref_relation_set(gtk_widget_get_accessible(bar));
    AtkRelation* labelled = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
    ASSERT_NE(labelled, nullptr);
    GPtrArray* targets = atk_relation_get_target(labelled);
    ASSERT_EQ(targets->len, 1u);
    EXPECT_STREQ(atk_object_get_name(ATK_OBJECT(g_ptr_array_index(targets, 0))), "Speed");
    g_object_unref(relations);
}

// Answers the folder chooser once it is open: chooses `folder`, or cancels.
struct ChooserAnswer {
    std::string folder;
    bool cancel = false;
    std::string title = {};
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    int ticks = 0;
};

gboolean answerChooser(gpointer data) {
    auto* answer = static_cast<ChooserAnswer*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next) {
        if (!GTK_IS_FILE_CHOOSER_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
        answer->title = gtk_window_get_title(GTK_WINDOW(w->data));
        answer->action = gtk_file_chooser_get_action(GTK_FILE_CHOOSER(w->data));
        // First go to the folder, as a user would; answer a few ticks later,
        // when the chooser has taken it in.
        if (++answer->ticks == 1 && !answer->cancel) {
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(w->data), answer->folder.c_str());
            g_list_free(windows);
            return G_SOURCE_CONTINUE;
        }
        if (answer->ticks < 4 && !answer->cancel) {
            g_list_free(windows);
            return G_SOURCE_CONTINUE;
        }
        gtk_dialog_response(GTK_DIALOG(w->data), answer->cancel ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_ACCEPT);
        g_list_free(windows);
        return G_SOURCE_REMOVE;
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
}

TEST(FolderChooser, AwkwardFolderNamesPassThroughUnchanged) {
    ASSERT_TRUE(gtk::gtkAvailable());
    const std::string root = settingsFolder({});
    const std::string folder = root + "/My \"Songs\"; été 'live' $(not run)";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Track One.MP3") << "x";

    testing::FakePlatform fake;
    gtk::GtkShell shell;
    posix::LinuxFiles files("/nonexistent");
    posix::IniFileStore store(root);
    Platform platform{fake.ui,  fake.app,      fake.clock, fake.random, fake.user32, fake.screen, store,
                      fake.registry, fake.passwords, fake.gdi, fake.pictures, fake.audio, files,  shell};
    LumzSubMain module;
    module.AppTitle = " Lumaris";
    gtk::GtkConfigDialog dialog([] {});
    FrmConfig form(module, platform, dialog);
    dialog.Connect([&form](ConfigEvent event) { form.Raise(event); });
    form.Form_Load();
    dialog.Show();
    dialog.SetChecked(Check::chkMusic, true);

    ChooserAnswer cancel{"", true};
    g_timeout_add(100, answerChooser, &cancel);
    form.cmdDirPath_Click();
    EXPECT_EQ(cancel.title, "Browse for folder");
    EXPECT_EQ(cancel.action, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    EXPECT_EQ(module.cfg.cfgMusicDir, "c:\\") << "a cancelled chooser changes nothing";

    ChooserAnswer choose{folder};
    g_timeout_add(100, answerChooser, &choose);
    form.cmdDirPath_Click();
    EXPECT_EQ(module.cfg.cfgMusicDir, folder);
    form.cmdOk_Click();

    LumzSubMain reloaded;
    reloaded.AppTitle = " Lumaris";
    loadconfig(reloaded.cfg, reloaded.AppTitle, platform);
    EXPECT_EQ(reloaded.cfg.cfgMusicDir, folder) << "stored and read back unchanged";
    EXPECT_EQ(files.Dir(folder + "\\*.mp3"), "Track One.MP3") << "the music check finds the file";
    EXPECT_TRUE(fake.ui.shown.empty());
}

}  // namespace
}  // namespace lumaris::e2e
