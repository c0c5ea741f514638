/*
 * Writes a complete starter game into a new or empty directory: text files held here as raw
 * strings, a settings file with a random key, and a generated sound and image. WriteNewGame first
 * checks the target without changing anything, then writes the files one by one and collects their
 * names for the closing report. If a write fails, what was made in the target is removed again.
 * The embedded scripts, templates, table and scripted input refer to one another by name, so a
 * rename in one has to be followed in the others.
 */
#include "apps/orvex/NewCommand.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/display/Image.h"

namespace fs = std::filesystem;

namespace runner {

// The list names the files in the order WriteNewGame writes them; a file added there needs a line
// here too.
const char* NewUsageText() {
    return R"(Usage: orvex new DIR
Writes a small game into DIR (made when missing; a DIR that exists and is not empty is
refused with exit status 2) that packs and runs as it is:
  README.md                          the three commands: pack, run, test
  orvex.settings                     the application settings, with a cipher_key of 32
                                     characters freshly drawn from the system's secure random
                                     source (keep it: version files stored with it need it)
  lua/Main.lua                       the entry: the client runs it and calls its global Main()
  lua/game/MainScreen.lua            the screen's script: a label, a button that plays a sound
                                     and tweens a bar, a list filled from a JSON table
  assets/GUI/LaunchPanel.prefab      the launch panel the client shows while it starts
  assets/GUI/MainPanel.prefab        the screen's template
  assets/GUI/ItemRow.prefab          one row of the list (pooled through GResources)
  assets/UI/Game.atlas/white.png     the atlas the templates' sprites are cut from
  assets/AssetResources/Sound/Beep.wav  a short sine beep, generated
  config/json/Items.json             the table the list shows
  input/first.input                  scripted input for `orvex run --input`, naming the frame of
                                     its screenshot in a comment line
See docs/getting-started.md.
)";
}

namespace {

// 32 ASCII letters and digits from getrandom(2). Rejection keeps every character equally
// likely (256 is not a multiple of 62).
std::string RandomCipherKey() {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // The largest multiple of 62 that fits a byte's range: 256 - 8 = 248. Bytes 248 to 255 are
    // dropped, because the remainder would otherwise favour the first eight letters. Byte 247
    // still counts and gives 247 % 62 = 61, the "9".
    constexpr unsigned kLimit = 256 - 256 % kAlphabet.size();
    std::string key;
    while (key.size() < 32) {
        // Twice as many bytes as characters wanted, so one call is normally enough. When it
        // returns fewer bytes or too many are rejected, the outer loop simply draws again.
        unsigned char bytes[64];
        const ssize_t got = ::getrandom(bytes, sizeof bytes, 0);
        if (got < 0) {
            // A signal may interrupt the call before it delivers anything; that is no failure, so
            // it is tried again.
            if (errno == EINTR) continue;
            throw std::runtime_error("cannot read the system's random source: " +
                                     std::error_code(errno, std::system_category()).message());
        }
        for (ssize_t i = 0; i < got && key.size() < 32; ++i)
            if (bytes[i] < kLimit) key += kAlphabet[bytes[i] % kAlphabet.size()];
    }
    return key;
}

// Appends the low `bytes` bytes of `value`, lowest first, as WAV files store numbers on whatever
// machine this runs. 22050 is 0x5622, so four bytes of it come out as 22 56 00 00. `bytes` may be
// at most 4, since a shift by 32 or more is undefined for this type.
void PutLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A 0.15 s beep of 880 Hz, 16-bit mono at 22050 Hz, faded in and out so that it does not click.
std::string BeepWav() {
    constexpr int kRate = 22050;
    // Multiplied before divided, since 15 / 100 alone would be zero in integers. The result is
    // 3307 samples, and `kFade` below comes to 220 of them, about 10 ms.
    constexpr int kSamples = kRate * 15 / 100;
    constexpr int kFade = kRate / 100;
    constexpr double kPi = 3.14159265358979323846;
    std::string data;
    for (int i = 0; i < kSamples; ++i) {
        // The distance to the nearer end of the sound sets the volume: 0 at the first sample, 0.5
        // at sample 110, 1 from sample 220 on, and back to 0 at the last one, 3306.
        const double envelope =
            std::min(1.0, std::min(i, kSamples - 1 - i) / static_cast<double>(kFade));
        // The factor 0.5 holds the peak at half of the 16-bit range, so the conversion below
        // cannot overflow.
        const double v = 0.5 * envelope * std::sin(2 * kPi * 880.0 * i / kRate);
        // The step through a signed and then an unsigned 16-bit type keeps the two's complement
        // bits: -1 becomes 0xffff and is written as ff ff.
        PutLe(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * 32767))),
              2);
    }
    std::string wav = "RIFF";
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8
    // of the data chunk's header, then the samples. With 3307 samples of two bytes that is 36 +
    // 6614 = 6650.
    PutLe(wav, static_cast<std::uint32_t>(36 + data.size()), 4);
    wav += "WAVEfmt ";
    // The length of the format chunk's body: the six fields written next, up to the bits per
    // sample, add up to 16 bytes.
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);  // PCM
    PutLe(wav, 1, 2);  // mono
    PutLe(wav, kRate, 4);
    // Bytes per second, then bytes per sample frame, then bits per sample. All three follow from
    // 16-bit mono, so a change of sample width or channel count has to reach each of them.
    PutLe(wav, kRate * 2, 4);
    PutLe(wav, 2, 2);
    PutLe(wav, 16, 2);
    wav += "data";
    PutLe(wav, static_cast<std::uint32_t>(data.size()), 4);
    return wav + data;
}

// Every call draws a new cipher key, so the text is built once per game and written straight out.
// The key sits on a line of its own between fixed texts.
std::string Settings() {
    return "# Application settings, read by the client from the package (orvex-pack copies this\n"
           "# file). Every setting may be overridden by an environment variable: ORVEX_ and the\n"
           "# key in upper case (ORVEX_CIPHER_KEY). docs/settings.md lists them all.\n"
           "#\n"
           "# The key of the file cipher, drawn at random for this game by `orvex new`: keep it\n"
           "# across releases (the version files stored with it need it), and keep it out of\n"
           "# public places.\n"
           "cipher_key = " +
           RandomCipherKey() +
           "\n"
           "# The resource server of the remote update (used only with update_mode = true).\n"
           "resource_server = http://127.0.0.1:8080\n";
}

// A raw string keeps its backslashes, so the one at the end of the command line reaches the file,
// where the shell reads it as a continuation. Such a string ends at the first closing parenthesis
// followed directly by a double quote, so none of the embedded texts may contain that pair. The
// frame 120 and the name first.png here must match the comment in `kInput`.
constexpr const char* kReadme = R"(# A new Orvex game

Written by `orvex new`. With the Orvex programs on your `PATH` (or named by their path):

```sh
orvex-pack . ../package                        # pack: the source tree into a package
orvex run --package ../package                 # run: the game in a window
orvex run --package ../package --fast --display offscreen --input input/first.input \
  --screenshot first.png@120 --frames 120     # test: play the input, keep frame 120
```

The last one plays `input/first.input` (a click on the button) off-screen and writes the
picture its comment names; look at `first.png`. The game's layout, the entry, the settings and
how assets are counted are explained in Orvex's docs/getting-started.md.
)";

// `require("game.MainScreen")` resolves to lua/game/MainScreen.lua, the path WriteNewGame uses for
// the next text. The launch panel is destroyed in the callback given to Open and not right after
// the call, since the screen's template and rows arrive through callbacks of their own.
constexpr const char* kMain =
    R"(-- The game's entry: the client runs this file and then calls the global Main().

local MainScreen = require("game.MainScreen")

function Main()
    Orvex.Util.Log("Game: the scripts have started")
    -- The launch panel stays up until the screen is ready, so the player never sees a gap.
    MainScreen.Open(function()
        Orvex.LuaHelper.GetGameManager():DestroyLaunch()
    end)
end
)";

// The paths "status", "button", "meter" and "list/grid" name objects of `kMainPanel`; "name" and
// "price" are children of `kItemRow`. Rows are delivered through callbacks, so `pending` counts
// down from the number of items and the last row to arrive calls done(). That call is made only
// from a row's callback, so the table needs at least one item for the screen to become ready. The
// bar's target is clicks / 4 capped at 1: 0.75 after the third click, 1 from the fourth on.
constexpr const char* kMainScreen =
    R"(-- The game's one screen: a label, a button that beeps and fills a bar with a tween, and a
-- list of the rows of config/json/Items.json.

local cjson = require("cjson")

local MainScreen = {}

local UIUtil = Orvex.UIUtil
local ROW = "GUI/ItemRow"

local panel
local rows = {}
local clicks = 0

local function label(root, path) return UIUtil.GetComponent(root, "UI.Label", path) end

-- Each row comes from the row template through GResources: its pool when one is parked there,
-- else a new instance. GetAsset counts the template's bundle in once per row.
local function fillList(done)
    local items = cjson.decode(Orvex.ConfigManager.LoadConfig("Items")).items
    local grid = UIUtil.GetChild(panel, "list/grid")
    local pending = #items
    for i, item in ipairs(items) do
        UIUtil.GetAsset(ROW, function(_, row)
            UIUtil.SetParent(row, grid)
            row:SetActive(true)
            row:SetName(string.format("row%02d", i))
            UIUtil.SetLocalScale(row:GetTransform(), 1, 1, 1)
            UIUtil.SetText(label(row, "name"), item.name)
            UIUtil.SetText(label(row, "price"), item.price .. " coins")
            rows[i] = row
            pending = pending - 1
            if pending == 0 then
                UIUtil.GridRest(grid)
                Orvex.Util.Log("Game: the list shows " .. #items .. " items")
                done()
            end
        end)
    end
end

-- Parks the rows in their pool again (RecycleAsset gives each row's count back).
function MainScreen.EmptyList()
    for i, row in ipairs(rows) do
        row:SetActive(false)
        Orvex.GResources.RecycleAsset(ROW, row, true)
        rows[i] = nil
    end
end

local function onClick()
    clicks = clicks + 1
    UIUtil.ButtonScale(UIUtil.GetChild(panel, "button"))
    Orvex.LuaHelper.GetSoundManager():PlayVoice("Beep")
    local text = "Clicked " .. clicks .. (clicks == 1 and " time" or " times")
    UIUtil.SetText(label(panel, "status"), text)
    -- The bar fills a quarter a click, tweened over 0.3 s from wherever it is.
    local bar = UIUtil.GetComponent(panel, "UI.ProgressBar", "meter")
    Tweening.Tweens.To(function() return bar.value end,
        function(v) UIUtil.SetSliderValue(bar, v) end, math.min(clicks / 4, 1), 0.3)
    Orvex.Util.Log("Game: " .. text)
end

-- Loads the screen, fills it and calls `ready`.
function MainScreen.Open(ready)
    UIUtil.GetUI("GUI/MainPanel", function(_, go)
        panel = go
        UIUtil.SetText(label(panel, "status"), "Press the button")
        LuaUIEventListener.RegisterDelegate(UIUtil.GetChild(panel, "button"), "onClick", onClick)
        fillList(function()
            Orvex.Util.Log("Game: the screen is ready")
            ready()
        end)
    end)
end

return MainScreen
)";

// The object's name has to stay "LaunchPanel", because the terminal's launch screen looks for a
// child of that name. The slider starts inactive, and the terminal line leaves out inactive
// widgets, so no bar is drawn until something activates it.
constexpr const char* kLaunchPanel = R"(orvex-scene 1
# The launch panel: the client shows it while it starts (its `des` label tells what it does,
# its `slider` how far along it is) until a script calls GameManager:DestroyLaunch().
object LaunchPanel
  component Orvex.LaunchPanel
  object slider
    active false
    position 0 -120 0
    component UI.Slider
      value 0
      size (480 24)
      color #3fa9f5ff
  object des
    position 0 -80 0
    component UI.Label
      text ""
      color #ffffffff
      fontSize 24
)";

// Positions count from the middle of the screen, and `kInput` clicks the button by its place, so
// moving the button means changing the click as well. The grid's cells are 420 by 70: the six rows
// of `kItems` take 420 units of height and fit into the 520 of the clip region.
constexpr const char* kMainPanel = R"(orvex-scene 1
# The game's screen, 1280 x 720 with the origin in the middle and y up: a title and a status
# line, a button with a bar below it on the left, the list on the right.
object MainPanel
  object bg
    component UI.Sprite
      atlas @UI/Game
      spriteName "white"
      size (1280 720)
      color #1b2333ff
      depth 0
  object title
    position 0 300 0
    component UI.Label
      text "A new Orvex game"
      fontSize 44
      fontStyle "Bold"
      color #ffffffff
      depth 2
  object status
    position -320 120 0
    component UI.Label
      text ""
      fontSize 26
      color #a9b7d0ff
      depth 2
  object button
    position -320 0 0
    component UI.Sprite
      atlas @UI/Game
      spriteName "white"
      size (260 80)
      color #3fa9f5ff
      depth 2
    component Engine.BoxCollider
    component ButtonScaleEffect
      start (1 1 1)
      end (1.1 1.1 1)
      duration 0.08
    object label
      component UI.Label
        text "Beep"
        fontSize 30
        fontStyle "Bold"
        color #ffffffff
        depth 3
  object meter
    position -320 -100 0
    component UI.ProgressBar
      value 0
      size (260 24)
      color #ffd479ff
      depth 2
  object list
    position 260 -40 0
    component UI.Panel
      depth 1
      clipping "Rect"
      clipRegion (0 0 440 520)
    component UI.ScrollView
      movement "Vertical"
    object grid
      position 0 220 0
      component UI.Grid
        arrangement "Vertical"
        cellWidth 420
        cellHeight 70
)";

// The row is 60 high in a grid cell of 70, which leaves a gap of 10 between neighbours, and its
// width equals the cell's 420. Both labels start empty because the script fills them from the
// table.
constexpr const char* kItemRow = R"(orvex-scene 1
# One row of the list: a name and a price; dragging it scrolls the list.
object ItemRow
  component UI.Sprite
    atlas @UI/Game
    spriteName "white"
    size (420 60)
    color #34466bff
    depth 3
  component Engine.BoxCollider
  component UI.DragScrollView
  object name
    position -60 0 0
    component UI.Label
      text ""
      fontSize 24
      color #ffffffff
      depth 4
  object price
    position 140 0 0
    component UI.Label
      text ""
      fontSize 22
      color #ffd479ff
      depth 4
)";

// The script reads the "items" array and each entry's "name" and "price"; "id" is not used by it.
// "Cheese" with 12 is shown as "12 coins".
constexpr const char* kItems = R"({
  "items": [
    { "id": 1, "name": "Apple", "price": 3 },
    { "id": 2, "name": "Bread", "price": 5 },
    { "id": 3, "name": "Cheese", "price": 12 },
    { "id": 4, "name": "Lantern", "price": 40 },
    { "id": 5, "name": "Rope", "price": 8 },
    { "id": 6, "name": "Shield", "price": 95 }
  ]
}
)";

// The awaited text must equal the line the screen's script logs, letter for letter. The click is
// in pixels from the top left corner: the button's centre at (-320, 0) on a 1280 x 720 screen is
// 640 - 320 = 320 across and 360 down.
constexpr const char* kInput =
    R"(# Scripted input for `orvex run --input` (see `orvex --help`): one action a line, timed by
# frames. The screenshot line below names a frame and its picture.
1 wait "Game: the screen is ready"   # until the screen has loaded and the launch panel is gone
30 click 320 360                     # the button
# 120: first.png
)";

// Makes the missing folders above `file`, writes the bytes as they are and notes the path relative
// to `root` for the closing report. The name is noted only once the write has succeeded, and a
// failure throws, which leads WriteNewGame to its clean-up.
void WriteFile(const fs::path& file, std::string_view bytes, std::vector<std::string>& written,
               const fs::path& root) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, because buffered bytes may fail to reach the disk only at this
    // point.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
    written.push_back(file.lexically_relative(root).generic_string());
}

}  // namespace

// Returns 2 when the target is refused, before anything has been created; 1 when writing fails and
// the files are removed again, or when the closing report cannot be flushed; 0 otherwise.
int WriteNewGame(const std::string& dir) {
    const fs::path root(dir);
    std::error_code ec;
    // A path that does not exist is no error here and gives plain false. `ec` is set when the
    // question cannot be answered, for instance when a folder above may not be searched.
    const bool existed = fs::exists(root, ec);
    if (ec) {
        std::fprintf(stderr, "orvex: new: cannot use %s: %s\n", dir.c_str(), ec.message().c_str());
        return 2;
    }
    // The nearest folder above that exists must be one, or nothing can be made below it.
    for (fs::path up = root.parent_path(); !existed && !up.empty() && up != up.root_path();
         up = up.parent_path()) {
        // Ancestors that do not exist are passed over, as create_directories will make them. For
        // "a/b/game" with only "a" present, "a/b" is skipped and "a" decides. A bare "game" has an
        // empty parent path, so the loop does not run.
        if (!fs::exists(up, ec)) continue;
        if (!fs::is_directory(up, ec)) {
            std::fprintf(stderr, "orvex: new: cannot use %s: %s is not a directory\n", dir.c_str(),
                         up.string().c_str());
            return 2;
        }
        break;
    }
    if (existed) {
        if (!fs::is_directory(root, ec)) {
            std::fprintf(stderr, "orvex: new: %s exists and is not a directory\n", dir.c_str());
            return 2;
        }
        // A directory whose contents cannot be listed is refused too: the clean-up below deletes
        // whatever the directory holds, so it must be known to be empty.
        if (!fs::is_empty(root, ec) || ec) {
            std::fprintf(stderr,
                         "orvex: new: %s exists and is not empty; name a new or empty directory\n",
                         dir.c_str());
            return 2;
        }
    }
    std::vector<std::string> written;
    try {
        fs::create_directories(root);
        WriteFile(root / "README.md", kReadme, written, root);
        WriteFile(root / "orvex.settings", Settings(), written, root);
        // The settings hold the cipher key: readable by their owner only.
        fs::permissions(root / "orvex.settings", fs::perms::owner_read | fs::perms::owner_write);
        WriteFile(root / "lua/Main.lua", kMain, written, root);
        WriteFile(root / "lua/game/MainScreen.lua", kMainScreen, written, root);
        WriteFile(root / "assets/GUI/LaunchPanel.prefab", kLaunchPanel, written, root);
        WriteFile(root / "assets/GUI/MainPanel.prefab", kMainPanel, written, root);
        WriteFile(root / "assets/GUI/ItemRow.prefab", kItemRow, written, root);
        // One white pixel block: the sprites tint it with their colour.
        display::Image white;
        white.width = white.height = 8;
        // Four bytes of 0xff for each of the 64 pixels, 256 in all: opaque white, which leaves a
        // template's tint colour unchanged.
        white.rgba.assign(std::size_t{8} * 8 * 4, 0xff);
        // The picture is written by WritePng and not by WriteFile, so its folder and its entry in
        // the report have to be taken care of here.
        fs::create_directories(root / "assets/UI/Game.atlas");
        display::WritePng((root / "assets/UI/Game.atlas/white.png").string(), white);
        written.push_back("assets/UI/Game.atlas/white.png");
        WriteFile(root / "assets/AssetResources/Sound/Beep.wav", BeepWav(), written, root);
        WriteFile(root / "config/json/Items.json", kItems, written, root);
        WriteFile(root / "input/first.input", kInput, written, root);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvex: new: %s\n", e.what());
        // The directory was new or empty: a half-written game would only mislead, so it goes.
        std::error_code ignored;
        // A directory that was there before is the user's and stays; only its contents go, and it
        // was empty when checked above. One made by this call is removed as a whole, though parent
        // folders created along with it remain.
        if (existed) {
            for (const auto& entry : fs::directory_iterator(root, ignored))
                fs::remove_all(entry.path(), ignored);
        } else {
            fs::remove_all(root, ignored);
        }
        return 1;
    }
    // Reached only when every file is in place, so the list printed is the complete game.
    std::printf("orvex: new: wrote a game into %s:\n", dir.c_str());
    for (const std::string& file : written) std::printf("  %s\n", file.c_str());
    std::printf(
        "Pack it with `orvex-pack %s PACKAGE` and run it with `orvex run --package "
        "PACKAGE`; its README.md says more.\n",
        dir.c_str());
    // Output is buffered, so an unwritable standard output may show only here. The status is then
    // 1, but the game stays on disk.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace runner
