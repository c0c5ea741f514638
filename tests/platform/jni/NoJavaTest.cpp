// A machine without Java: the lookup is pointed at a directory that holds no libjvm.so. This
// process never starts a VM.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/jni/Class.h"
#include "platform/jni/Error.h"
#include "platform/jni/JavaHome.h"
#include "platform/jni/MessageInbox.h"
#include "platform/jni/Vm.h"

namespace {

namespace fs = std::filesystem;

// Points the library lookup at throwaway directories, so most results here do not depend on
// whether the machine has Java. The fixture gives a test its own home with an empty lib/server,
// and the test fills it, or further homes below it, with text files or bare ELF headers. The
// lookup, Vm::Start and the ELF reader then run against those paths, and the exact error texts are
// compared. One case goes through JAVA_HOME instead and has to restore it, since the environment
// belongs to the whole process.
class JniNoJava : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name in the path keeps the cases of this program out of each other's
        // directories.
        m_home =
            fs::temp_directory_path() /
            ("orvex-nojava-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The directories exist but stay empty, so a lookup misses because of the absent library,
        // not an absent path. Tests can also write a libjvm.so here directly.
        fs::create_directories(m_home / "lib" / "server");
    }
    void TearDown() override { fs::remove_all(m_home); }

    fs::path m_home;
};

TEST_F(JniNoJava, ReportsThatNoJavaSideIsPresent) {
    EXPECT_FALSE(jni::FindLibJvm({m_home}).has_value());
    EXPECT_FALSE(jni::Vm::JavaAvailable({m_home}));
    EXPECT_FALSE(jni::Vm::IsRunning());
    try {
        // The made-up x.jar does not matter: the message expected below is about the library, so
        // the lookup has to fail before the class path counts.
        jni::Vm::Start({.classPath = {"x.jar"}, .vmOptions = {}, .javaHomes = {m_home}});
        FAIL() << "Start succeeded without a libjvm.so";
    } catch (const jni::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "jni: no Java runtime is present: libjvm.so was not found in " + m_home.string());
        // The error comes from the native side; with no VM there is no Java exception it could
        // carry.
        EXPECT_FALSE(e.IsJavaException());
    }
    // A failed Start must leave no trace: neither a running VM nor a remembered class path.
    EXPECT_FALSE(jni::Vm::IsRunning());
    EXPECT_EQ(jni::Vm::ClassPath(), "");
}

TEST_F(JniNoJava, EveryUseThrowsAClearError) {
    const std::string expected = "jni: no Java VM is running (no Java side is present)";
    try {
        jni::Class::Find("org/orvex/engine/EnginePlayer");
        FAIL();
    } catch (const jni::Error& e) {
        EXPECT_EQ(e.what(), expected);
    }
    // Env and Get have to throw as Find does, rather than hand back a null that fails later in the
    // caller.
    EXPECT_THROW(jni::Vm::Env(), jni::Error);
    EXPECT_THROW(jni::Vm::Get(), jni::Error);
    // Without a VM, nothing can post; the inbox itself still works for the engine.
    EXPECT_EQ(jni::MessageInbox::Pending(), 0u);
}

TEST_F(JniNoJava, FindsLibJvmUnderTheFirstHomeThatHasOne) {
    // m_home itself has no library, so the search has to step past it to reach this one.
    const fs::path second = m_home / "second";
    fs::create_directories(second / "lib" / "server");
    { std::ofstream(second / "lib" / "server" / "libjvm.so") << "not really"; }
    // A second match shows that the search stops at the first.
    const fs::path third = m_home / "third";
    fs::create_directories(third / "lib" / "server");
    { std::ofstream(third / "lib" / "server" / "libjvm.so") << "not really"; }
    // These files hold plain text without an ELF header and are still found: a file is passed over
    // for a foreign machine, not for an unreadable one.
    EXPECT_EQ(jni::FindLibJvm({m_home, second, third}), second / "lib" / "server" / "libjvm.so");
    EXPECT_TRUE(jni::Vm::JavaAvailable({m_home, second}));
}

// Here the lookup succeeds and the loading fails, so the error differs from the one for a missing
// library.
TEST_F(JniNoJava, AnUnloadableLibJvmIsAnErrorAndStartsNothing) {
    { std::ofstream(m_home / "lib" / "server" / "libjvm.so") << "not a library"; }
    try {
        jni::Vm::Start({.classPath = {}, .vmOptions = {}, .javaHomes = {m_home}});
        FAIL() << "Start succeeded with a broken libjvm.so";
    } catch (const jni::Error& e) {
        // Only the text up to the library's path is compared; what follows it is left open.
        const std::string prefix = "jni: cannot load " + (m_home / "lib/server/libjvm.so").string();
        EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix);
    }
    EXPECT_FALSE(jni::Vm::IsRunning());
}

// The start of a shared library's ELF header: enough for the machine to be read.
void WriteElfHeader(const fs::path& file, std::uint16_t machine, bool bigEndian = false) {
    // The bytes not listed are zero. 64 is the size of a 64-bit ELF header.
    unsigned char header[64] = {
        ELFMAG0,   ELFMAG1,    ELFMAG2,
        ELFMAG3,   ELFCLASS64, static_cast<unsigned char>(bigEndian ? ELFDATA2MSB : ELFDATA2LSB),
        EV_CURRENT};
    // Position of the low byte within a two-byte field: first in little-endian order, second in
    // big-endian.
    const int low = bigEndian ? 1 : 0;
    // The file type follows the EI_NIDENT (16) identification bytes. ET_DYN is 3, so its high byte
    // stays zero.
    header[EI_NIDENT + low] = ET_DYN;
    // The machine field is bytes 18 and 19. For 0x1234 in little-endian order, byte 18 gets 0x34
    // and byte 19 gets 0x12; in big-endian order the two swap.
    header[EI_NIDENT + 2 + low] = static_cast<unsigned char>(machine & 0xff);
    header[EI_NIDENT + 3 - low] = static_cast<unsigned char>(machine >> 8);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(header), sizeof header);
}

// The machine a JVM of "the other" common architecture would be built for.
std::uint16_t OtherMachine() {
    // Differs from this machine whatever it is: anything that is not x86-64 gets x86-64.
    return jni::ThisMachineName() == "x86-64" ? EM_AARCH64 : EM_X86_64;
}

TEST_F(JniNoJava, ReadsTheMachineOfAnElfFile) {
    // This test program itself is a real ELF file of this machine.
    EXPECT_EQ(jni::ElfMachineName("/proc/self/exe"), jni::ThisMachineName());
    const fs::path file = m_home / "header";
    // AArch64 appears in both byte orders, so a reader that ignored the order byte would fail one
    // of them. A machine without a known name is reported by number: 0x1234 is 4660.
    const struct {
        std::uint16_t machine;
        bool bigEndian;
        const char* name;
    } cases[] = {{EM_X86_64, false, "x86-64"},
                 {EM_AARCH64, false, "AArch64"},
                 {EM_AARCH64, true, "AArch64"},
                 {EM_S390, true, "S/390"},
                 {0x1234, false, "ELF machine 4660"}};
    for (const auto& c : cases) {
        WriteElfHeader(file, c.machine, c.bigEndian);
        EXPECT_EQ(jni::ElfMachineName(file), c.name) << c.name;
    }
    { std::ofstream(file) << "not an ELF file at all, but long enough"; }
    // The text reaches past the machine field, so it is the missing magic number that gives
    // nullopt, not the length.
    EXPECT_EQ(jni::ElfMachineName(file), std::nullopt);
    // The opposite case: the magic number is right, but the file ends before the byte order and
    // the machine.
    const char cutShort[] = {ELFMAG0, ELFMAG1, ELFMAG2, ELFMAG3, ELFCLASS64};
    std::ofstream(file, std::ios::binary).write(cutShort, sizeof cutShort);
    EXPECT_EQ(jni::ElfMachineName(file), std::nullopt);
}

TEST_F(JniNoJava, PassesOverALibJvmBuiltForAnotherMachine) {
    const fs::path foreign = m_home / "foreign";
    fs::create_directories(foreign / "lib" / "server");
    const fs::path foreignLib = foreign / "lib" / "server" / "libjvm.so";
    // A bare header is enough, because the file has to be rejected by its machine without being
    // loaded.
    WriteElfHeader(foreignLib, OtherMachine());
    // This program's own header stands in for a library of this machine.
    const fs::path native = m_home / "native";
    fs::create_directories(native / "lib" / "server");
    {
        char header[64] = {};
        std::ifstream("/proc/self/exe", std::ios::binary).read(header, sizeof header);
        std::ofstream(native / "lib" / "server" / "libjvm.so", std::ios::binary)
            .write(header, sizeof header);
    }
    // Built from the reader's own names, so the expected text holds on either architecture.
    // Dereferencing the optional relies on the header just written being readable.
    const std::string skipped = foreignLib.string() + " (built for " +
                                *jni::ElfMachineName(foreignLib) + "; this program is for " +
                                jni::ThisMachineName() + ")";

    // The foreign home comes first, so the native one is found only if the search goes on after a
    // rejection.
    const auto search = jni::SearchLibJvm({foreign, native});
    EXPECT_EQ(search.found, native / "lib" / "server" / "libjvm.so");
    EXPECT_EQ(search.skipped, std::vector<std::string>{skipped});
    // A home of this machine that comes first is taken without looking further.
    EXPECT_EQ(jni::SearchLibJvm({native, foreign}).skipped, std::vector<std::string>{});

    // With only the foreign one there is no Java for this program, and the error says why.
    EXPECT_FALSE(jni::FindLibJvm({foreign}).has_value());
    EXPECT_FALSE(jni::Vm::JavaAvailable({foreign}));
    try {
        // The same error as for a missing library, with the rejected file and both machines added.
        jni::Vm::Start({.classPath = {}, .vmOptions = {}, .javaHomes = {foreign}});
        FAIL() << "Start succeeded with a libjvm.so of another machine";
    } catch (const jni::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "jni: no Java runtime is present: libjvm.so was not found in " +
                      foreign.string() + "; passed over, built for another machine: " + skipped);
    }
    EXPECT_FALSE(jni::Vm::IsRunning());
}

TEST_F(JniNoJava, JavaHomeComesFirstInTheDefaultOrder) {
    const char* previous = std::getenv("JAVA_HOME");
    // Copied before the first setenv, which may invalidate the text that getenv points to.
    // Afterwards the pointer is only compared with null.
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("JAVA_HOME", m_home.c_str(), 1);
    const auto homes = jni::DefaultJavaHomes();
    ::setenv("JAVA_HOME", "", 1);
    const auto withoutJavaHome = jni::DefaultJavaHomes();
    // Restored before the checks, because a failing ASSERT leaves the test at once. A variable
    // that was unset is unset again, not left empty.
    if (previous != nullptr)
        ::setenv("JAVA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("JAVA_HOME");

    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(homes.empty());
    EXPECT_EQ(homes.front(), m_home);
    for (const auto& home : withoutJavaHome) EXPECT_NE(home, m_home);
    // The rest of the order is the system's: default-java before the java-17 directories.
    for (std::size_t i = 0; i < withoutJavaHome.size(); ++i) {
        // If default-java is listed it has to be at index 0; on a system without it this loop
        // checks nothing.
        if (withoutJavaHome[i].filename() == "default-java") {
            EXPECT_EQ(i, 0u);
        }
    }
}

}  // namespace
