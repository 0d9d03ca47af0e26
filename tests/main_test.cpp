// The program itself, run as a child process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {
// The program lies beside the resources directory: "build/resources" gives "build/kidsapp". A
// trailing slash on that path would make the parent "build/resources" itself.
fs::path program() { return fs::path(KIDSAPP_TEST_RESOURCES).parent_path() / "kidsapp"; }

// Returns the exit code, or -1 when the shell did not exit normally. The shell parses args, so
// callers put quotes around paths. The process id in the log's name keeps test processes running
// side by side apart.
int run(const std::string& args, std::string* out = nullptr) {
    auto log = fs::temp_directory_path() / ("kidsapp-main-" + std::to_string(getpid()) + ".log");
    // Dropping the display variables makes the result independent of the desktop the tests run on;
    // the missing display case relies on it.
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" +
                      program().string() + "' " + args + " >'" + log.string() + "' 2>&1";
    int status = std::system(cmd.c_str());
    if (out) {
        std::ifstream in(log);
        out->assign(std::istreambuf_iterator<char>(in), {});
    }
    fs::remove(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(Program, HeadlessFramesWriteAScreenshot) {
    if (!fs::exists(program())) GTEST_SKIP() << "kidsapp not built";
    auto dir = fs::temp_directory_path() / ("kidsapp-main-" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto png = dir / "out.png";
    std::string out;
    EXPECT_EQ(run("--headless --frames 60 --seed 3 --data-dir '" + (dir / "data").string() +
                      "' --screenshot '" + png.string() + "'",
                  &out),
              0)
        << out;
    ASSERT_TRUE(fs::exists(png));
    std::ifstream f(png, std::ios::binary);
    // The first byte of a PNG file is not a letter, so the name is read from bytes 1 to 3. Zeros
    // beforehand make a file that is too short fail the comparison.
    char sig[8] = {};
    f.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    EXPECT_NE(out.find("stopped after 60 frames"), std::string::npos);
    // The start asks for the audio device; headless says in one line that nothing is mixed.
    EXPECT_NE(out.find("[SOUND] audio driver \"dummy\" (headless): sounds are not mixed"),
              std::string::npos);
    fs::remove_all(dir);
}

TEST(Program, OptionsAndTheMissingDisplay) {
    if (!fs::exists(program())) GTEST_SKIP() << "kidsapp not built";
    std::string out;
    EXPECT_EQ(run("--version", &out), 0);
    EXPECT_EQ(out.rfind("kidsapp ", 0), 0u);
    EXPECT_EQ(run("--help", &out), 0);
    EXPECT_NE(out.find("--headless"), std::string::npos);
    // A command line that cannot be used exits with 2, a start that fails with 1.
    EXPECT_EQ(run("--size 12x", &out), 2);
    EXPECT_EQ(run("--frames -3", &out), 2);
    EXPECT_EQ(run("--bogus", &out), 2);
    EXPECT_NE(out.find("unknown option --bogus"), std::string::npos);
    // No display: one line that points at --headless, and a failure code.
    EXPECT_EQ(run("--frames 1", &out), 1);
    EXPECT_NE(out.find("run with --headless"), std::string::npos);
    // Each run replaces the contents of out, so this counts the lines of the last run alone, error
    // output included.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}
