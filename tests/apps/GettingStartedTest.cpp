// docs/getting-started.md cannot rot: every code block marked runnable is run against the
// programs of this build. The shell blocks run in order in one empty directory (a failing
// command fails the test); each Lua block must compile, checked by orvex-pack's script check.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ProcessRun.h"
#include "tests/Files.h"

namespace {

using orvex_test::Slurp;

namespace fs = std::filesystem;

struct Block {
    std::string language;  // the fence's info text: "sh" or "lua"
    std::string code;
    int line;  // of the opening fence, for messages
};

constexpr std::string_view kMarker = "<!-- runnable -->";

// The fenced blocks that follow a line holding only the marker.
std::vector<Block> RunnableBlocks(const std::string& page) {
    std::vector<Block> blocks;
    std::istringstream in(page);
    std::string line;
    bool marked = false;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line == kMarker) {
            marked = true;
            continue;
        }
        if (line.rfind("```", 0) != 0) {
            if (!line.empty()) marked = false;
            continue;
        }
        Block block{line.substr(3), {}, number};
        while (std::getline(in, line) && (++number, line.rfind("```", 0) != 0))
            block.code += line + "\n";
        if (marked) blocks.push_back(block);
        marked = false;
    }
    return blocks;
}

class GettingStartedTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("orvex-getting-started-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "work");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs a shell block in the work directory with this build's programs first on the PATH;
    // "" on success (status 0 and no error logged), else the status and what it wrote.
    std::string RunShell(const Block& block) {
        const fs::path script = dir / "block.sh";
        std::ofstream(script, std::ios::binary) << "set -e\n" << block.code;
        const std::string command =
            "cd " + ShellQuote((dir / "work").string()) +
            " && env -u DISPLAY -u WAYLAND_DISPLAY -u ORVEX_CRASH_APP_ID -u ORVEX_CIPHER_KEY "
            "-u ORVEX_UI_RESOLUTION PATH=" +
            ShellQuote(orvex_test::ProgramsOnPath(std::string(ORVEX_BINARY_DIR) + "/bin") + ":") +
            "\"$PATH\" sh " + ShellQuote(script.string()) + " </dev/null >" +
            ShellQuote((dir / "out").string()) + " 2>&1";
        const int raw = std::system(command.c_str());
        const std::string out = Slurp(dir / "out");
        // A client that logged an error ran, but not as the page says.
        if (WIFEXITED(raw) && WEXITSTATUS(raw) == 0 && out.find(" error] ") == std::string::npos)
            return {};
        return "status " + std::to_string(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1) + ":\n" + out;
    }

    // Compiles a Lua block through orvex-pack's script check; "" when it compiles.
    std::string CompileLua(const Block& block) {
        const fs::path src = dir / "lua-src";
        fs::remove_all(src);
        fs::remove_all(dir / "lua-out");
        fs::create_directories(src / "lua");
        std::ofstream(src / "lua/Block.lua", std::ios::binary) << block.code;
        auto pack = RunProgram("orvex-pack", {src.string(), (dir / "lua-out").string()});
        return pack.status == 0 ? std::string() : pack.err;
    }

    fs::path dir;
};

TEST_F(GettingStartedTest, EveryRunnableBlockOfThePageRuns) {
    const std::string page = Slurp(fs::path(ORVEX_SOURCE_DIR) / "docs/getting-started.md");
    ASSERT_FALSE(page.empty());
    const std::vector<Block> blocks = RunnableBlocks(page);
    std::string shell;
    bool lua = false;
    for (const Block& block : blocks) {
        SCOPED_TRACE("docs/getting-started.md:" + std::to_string(block.line));
        if (block.language == "sh") {
            EXPECT_EQ(RunShell(block), "") << block.code;
            shell += block.code;
        } else if (block.language == "lua") {
            EXPECT_EQ(CompileLua(block), "") << block.code;
            lua = true;
        } else {
            ADD_FAILURE() << "a runnable block must be sh or lua, not \"" << block.language << "\"";
        }
    }
    // The walk from a new game to a packed one that runs on both platforms is among them.
    EXPECT_NE(shell.find("orvex new "), std::string::npos) << shell;
    EXPECT_NE(shell.find("orvex-pack "), std::string::npos) << shell;
    EXPECT_NE(shell.find("--platform android"), std::string::npos) << shell;
    EXPECT_TRUE(lua);
    EXPECT_TRUE(fs::exists(dir / "work/first.png"));
}

// The harness itself: only marked blocks are taken, and a block that is wrong fails.
TEST_F(GettingStartedTest, OnlyMarkedBlocksAreTakenAndABrokenOneFails) {
    const std::string page =
        "# Page\n\n<!-- runnable -->\n```sh\nfalse\n```\n\n```sh\nnot run\n"
        "```\n\n<!-- runnable -->\n\ntext between\n```lua\nx = 1\n```\n"
        "<!-- runnable -->\n```lua\nlocal x = = 1\n```\n";
    const std::vector<Block> blocks = RunnableBlocks(page);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].language, "sh");
    EXPECT_EQ(blocks[0].code, "false\n");
    EXPECT_EQ(blocks[0].line, 4);
    EXPECT_EQ(blocks[1].language, "lua");
    EXPECT_EQ(blocks[1].code, "local x = = 1\n");
    EXPECT_NE(RunShell(blocks[0]), "");
    EXPECT_NE(CompileLua(blocks[1]).find("lua/Block.lua:1:"), std::string::npos);
    EXPECT_EQ(CompileLua(Block{"lua", "local x = 1\n", 1}), "");
}

}  // namespace
