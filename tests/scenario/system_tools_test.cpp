// The simulated PC's own system programs: PowerShell (execution policy, the MSPower_DeviceEnable
// scripts the updater writes), the command interpreter (batch files, pause) and shutdown.
#include "harness.h"

#include "platform/spawn.h"
#include "platform/text.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <unistd.h>

namespace scenario {
namespace {

// The script bodies and the first line exactly as the updater writes them.
const std::string kGetBody = "foreach ($p in $powerMgmt){\r\n\tEcho $p.Enable\r\n}\r\n";
const std::string kDisBody =
    "foreach ($p in $powerMgmt){\r\n\t$p.Enable = $False\r\n\t$p.psbase.Put()\r\n}\r\n";
const std::string kEnBody =
    "foreach ($p in $powerMgmt){\r\n\t$p.Enable = $True\r\n\t$p.psbase.Put()\r\n}\r\n";
const std::string kTbtId = "PCI\\VEN_8086&DEV_15EB&SUBSYS_85DA103C&REV_06";
const std::string kTbtInstance = kTbtId + "\\4&2C9F4B5A&0&00E4_0";

std::string Script(const std::string& id, const std::string& body) {
    return "$powerMgmt = Get-WmiObject MSPower_DeviceEnable -Namespace root\\wmi | where "
           "{$_.InstanceName.Contains(\"" +
           id + "\")}\r\n" + body;
}

// Sets an environment variable for the test process itself, and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class SystemTools : public Sim {
  protected:
    void SetUp() override {
        Sim::SetUp();
        MakePc();
    }

    fs::path System32() const { return pc / "drive_c/Windows/System32"; }
    fs::path Temp() const { return pc / "drive_c/Windows/Temp"; }
    fs::path PowerShellExe() const { return System32() / "WindowsPowerShell/v1.0/powershell.exe"; }

    RunResult PowerShell(const std::vector<std::string>& args) { return RunIn(base, PowerShellExe(), args); }
    RunResult Cmd(const std::vector<std::string>& args, const std::string& input = "") {
        return RunIn(base, System32() / "cmd.exe", args, input);
    }

    // Writes the script and its one-line batch file into the temporary folder as the updater does
    // (its folder name ends with a backslash, and one more comes before the file name) and runs
    // the batch file through the command interpreter.
    RunResult DeviceScript(const std::string& name, const std::string& id, const std::string& body) {
        WriteFile(Temp() / (name + ".ps1"), Script(id, body));
        WriteFile(Temp() / (name + ".bat"), "powershell -f C:\\Windows\\Temp\\\\" + name + ".ps1");
        return Cmd({"/c", "C:\\Windows\\Temp\\" + name + ".bat"});
    }
    std::string EnableFlags() { return DeviceScript("GetRTD3Tbt3", "", kGetBody).out; }

    // Starts the command line through the platform, as the updater does, and reads all it prints;
    // returns its exit code.
    static uint32_t StartAndCapture(const std::wstring& line, std::string& out) {
        plat::Process process;
        uint32_t error = 0;
        if (!plat::StartProcess(line, plat::Output::Capture, true, process, error)) {
            ADD_FAILURE() << "not started: " << error;
            return error;
        }
        char chunk[256];
        for (long n; (n = process.ReadOutputFor(chunk, sizeof chunk, plat::kInfinite)) > 0;)
            out.append(chunk, static_cast<size_t>(n));
        process.Wait(plat::kInfinite);
        return process.ExitCode();
    }

    std::vector<std::string> JournalSince(size_t from) const {
        const auto all = Journal();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
};

TEST_F(SystemTools, ExecutionPolicyIsKeptPerUserAndJournalled) {
    struct Step {
        std::vector<std::string> args;
        std::string out;
        uint32_t exitCode;
        std::string journal; // expected line, "" for none
    };
    const std::vector<Step> steps = {
        {{"Get-ExecutionPolicy", "-Scope", "CurrentUser"}, "Undefined\r\n", 0, ""},
        {{"Get-ExecutionPolicy"}, "Restricted\r\n", 0, ""}, // nothing set in any scope
        {{"Set-ExecutionPolicy", "-ExecutionPolicy", "ByPass", "-Scope", "CurrentUser"},
         "",
         0,
         "powershell.exe: execution policy (CurrentUser) set to Bypass"},
        {{"Get-ExecutionPolicy", "-Scope", "CurrentUser"}, "Bypass\r\n", 0, ""},
        {{"Get-ExecutionPolicy", "-Scope", "LocalMachine"}, "Undefined\r\n", 0, ""},
        {{"Set-ExecutionPolicy", "-ExecutionPolicy", "Nonsense", "-Scope", "CurrentUser"}, "", 1, ""},
        {{"Get-ExecutionPolicy", "-Scope", "CurrentUser"}, "Bypass\r\n", 0, ""},
        {{"Set-ExecutionPolicy", "-ExecutionPolicy", "Undefined", "-Scope", "CurrentUser"},
         "",
         0,
         "powershell.exe: execution policy (CurrentUser) set to Undefined"},
        {{"Get-ExecutionPolicy", "-Scope", "CurrentUser"}, "Undefined\r\n", 0, ""},
        {{"Get-Nothing"}, "", 1, ""},
    };
    for (const Step& step : steps) {
        const std::string what = step.args[0] + (step.args.size() > 2 ? " " + step.args[2] : "");
        const size_t before = Journal().size();
        const RunResult r = PowerShell(step.args);
        EXPECT_EQ(r.out, step.out) << what;
        EXPECT_EQ(r.exitCode, step.exitCode) << what << r.err;
        EXPECT_EQ(Count(JournalSince(before), "execution policy"), step.journal.empty() ? 0 : 1) << what;
        if (!step.journal.empty()) {
            EXPECT_GE(Find(JournalSince(before), step.journal), 0) << what;
        }
    }
    EXPECT_NE(ReadFile(pc / "machine.ini").find("[PowerShell]\r\nCurrentUserPolicy=Undefined\r\n"),
              std::string::npos);
}

TEST_F(SystemTools, DeviceScriptsReadAndSwitchTheMatchingDevices) {
    // The PC's power devices in order: root port, Thunderbolt controller, USB controller.
    EXPECT_EQ(EnableFlags(), "True\r\nTrue\r\nTrue\r\n");
    EXPECT_EQ(DeviceScript("GetRTD3Tbt3", kTbtId, kGetBody).out, "True\r\n");

    size_t before = Journal().size();
    RunResult r = DeviceScript("DisRTD3Tbt3", kTbtId, kDisBody);
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(r.out, "");
    auto journal = JournalSince(before);
    EXPECT_EQ(Count(journal, "MSPower_DeviceEnable"), 1);
    EXPECT_GE(Find(journal, "powershell.exe: MSPower_DeviceEnable " + kTbtInstance + ": Enable=False"), 0);
    EXPECT_EQ(EnableFlags(), "True\r\nFalse\r\nTrue\r\n");
    EXPECT_EQ(DeviceScript("GetRTD3Tbt3", kTbtId, kGetBody).out, "False\r\n");

    before = Journal().size();
    DeviceScript("EnRTD3Tbt3", kTbtId, kEnBody);
    EXPECT_GE(Find(JournalSince(before), "MSPower_DeviceEnable " + kTbtInstance + ": Enable=True"), 0);
    EXPECT_EQ(EnableFlags(), "True\r\nTrue\r\nTrue\r\n");

    // An empty ID switches every device; an ID nobody has prints nothing and changes nothing.
    before = Journal().size();
    DeviceScript("DisRTD3Tbt3", "", kDisBody);
    EXPECT_EQ(Count(JournalSince(before), "Enable=False"), 3);
    EXPECT_EQ(EnableFlags(), "False\r\nFalse\r\nFalse\r\n");
    DeviceScript("EnRTD3Tbt3", "PCI\\VEN_8086&DEV_15EA", kEnBody);
    EXPECT_EQ(DeviceScript("GetRTD3Tbt3", "PCI\\VEN_8086&DEV_15EA", kGetBody).out, "");
    EXPECT_EQ(EnableFlags(), "False\r\nFalse\r\nFalse\r\n");

    // Absent devices have no object; one without InstanceName is named after its hardware ID.
    SetMachine("PowerDevice.1", "Present", "0");
    SetMachine("PowerDevice.7", "Name", "Thunderbolt(TM) Controller - 15EB");
    SetMachine("PowerDevice.7", "HardwareID", kTbtId);
    SetMachine("PowerDevice.7", "Enable", "1");
    EXPECT_EQ(EnableFlags(), "False\r\nFalse\r\nTrue\r\n");
    EXPECT_EQ(DeviceScript("GetRTD3Tbt3", kTbtId, kGetBody).out, "False\r\nTrue\r\n");
    before = Journal().size();
    DeviceScript("DisRTD3Tbt3", kTbtId + "\\7_0", kDisBody);
    EXPECT_GE(Find(JournalSince(before), "MSPower_DeviceEnable " + kTbtId + "\\7_0: Enable=False"), 0);

    // A script it does not understand fails instead of guessing.
    WriteFile(Temp() / "Other.ps1", Script(kTbtId, "Restart-Computer\r\n"));
    r = PowerShell({"-f", "C:\\Windows\\Temp\\Other.ps1"});
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.out, "");
}

TEST_F(SystemTools, PlatformRunsTheUpdatersBatchFileThroughCmdAndFindsPowerShell) {
    WriteFile(Temp() / "GetRTD3Tbt3.ps1", Script(kTbtId, kGetBody));
    WriteFile(Temp() / "GetRTD3Tbt3.bat", "powershell -f C:\\Windows\\Temp\\\\GetRTD3Tbt3.ps1");
    const ScopedEnv root("ZENTOR_SIM_ROOT", pc.string());
    std::string out;
    EXPECT_EQ(StartAndCapture(L"C:\\Windows\\Temp\\\\GetRTD3Tbt3.bat", out), 0u);
    EXPECT_EQ(out, "True\r\n");
    EXPECT_GE(Find(Journal(), "cmd.exe: started with /c C:\\Windows\\Temp\\GetRTD3Tbt3.bat"), 0);
}

// The interpreter takes the text after /c from its whole command line, with its own rules for the
// quotes around it, and a batch file reads its own place and arguments through its %-variables.
TEST_F(SystemTools, InterpreterQuoteRulesAndBatchVariables) {
    fs::create_directories(Temp() / "With Blank");
    WriteFile(
        Temp() / "With Blank" / "sh ow.bat",
        "@echo dp0=%~dp0 nx=%~nx0 zero=%0 one=%1 bare=%~1 two=%2 all=%* pct=%% none=[%NO_SUCH_VAR%]\r\n");
    const std::string cmd = "\"C:\\Windows\\System32\\cmd.exe\" ";
    const std::string bat = "C:\\Windows\\Temp\\With Blank\\sh ow.bat";
    struct Case {
        std::string line;
        std::string out;
        uint32_t exitCode;
    } cases[] = {
        // /s: the outer quotes go, the quoted path and the arguments stay.
        {cmd + "/d /s /c \"\"" + bat + "\" \"a b\" c\"",
         "dp0=C:\\Windows\\Temp\\With Blank\\ nx=sh ow.bat zero=\"" + bat +
             "\" one=\"a b\" bare=a b two=c all=\"a b\" c pct=% none=[]\r\n",
         0},
        // Two quotes around a program file with a blank: kept as they are.
        {cmd + "/c \"" + bat + "\"",
         "dp0=C:\\Windows\\Temp\\With Blank\\ nx=sh ow.bat zero=\"" + bat +
             "\" one= bare= two= all= pct=% none=[]\r\n",
         0},
        // More quotes: the first and the last go, which leaves the path cut at its blank.
        {cmd + "/c \"" + bat + "\" \"x\"", "", 9009},
    };
    const ScopedEnv root("ZENTOR_SIM_ROOT", pc.string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string out;
        EXPECT_EQ(StartAndCapture(plat::Widen(c.line), out), c.exitCode);
        if (c.exitCode == 0)
            EXPECT_EQ(out, c.out);
        else
            EXPECT_NE(out.find("'C:\\Windows\\Temp\\With' is not recognized"), std::string::npos) << out;
    }
}

TEST_F(SystemTools, BatchFileRunsItsLinesAndEndsWithTheLastCode) {
    struct Case {
        std::string lines;
        std::string out;
        uint32_t exitCode;
    };
    const std::vector<Case> cases = {
        {"@echo off\r\n\r\nrem the policy\r\npowershell Set-ExecutionPolicy AllSigned -Scope CurrentUser\r\n"
         "  powershell Get-ExecutionPolicy -Scope CurrentUser\r\n",
         "AllSigned\r\n", 0},
        {"powershell Get-ExecutionPolicy -Scope CurrentUser\nPowerShell Set-ExecutionPolicy Nonsense",
         "AllSigned\r\n", 1},
        {"powershell Get-ExecutionPolicy -Scope CurrentUser\r\nno-such-program /x\r\n", "AllSigned\r\n",
         9009},
        // The full 32-bit code of the last program passes through.
        {"powershell -f C:\\Windows\\Temp\\missing.ps1", "", 0xFFFD0000},
    };
    for (const Case& c : cases) {
        WriteFile(Temp() / "steps.bat", c.lines);
        const RunResult r = Cmd({"/c", "C:\\Windows\\Temp\\steps.bat"});
        EXPECT_EQ(r.out, c.out) << c.lines;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.lines << r.err;
    }
    EXPECT_EQ(Cmd({"/c", "C:\\Windows\\Temp\\none.bat"}).exitCode, 9009u);
}

TEST_F(SystemTools, PauseWaitsForOneKeyOrTheEndOfInput) {
    for (const std::string input : {"k", ""}) {
        const RunResult r = Cmd({"/c", "pause"}, input);
        EXPECT_EQ(r.out, "Press any key to continue . . . \r\n") << input;
        EXPECT_EQ(r.exitCode, 0u);
    }
    // It waits while the input stays open.
    fs::create_directories(pkg);
    const size_t before = Journal().size();
    Background run = Start({"/c", "pause"}, fs::relative(System32() / "cmd.exe", pkg).string());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Find(JournalSince(before), "cmd.exe: started with /c pause") < 0 &&
           std::chrono::steady_clock::now() < until)
        usleep(10000);
    usleep(100000);
    EXPECT_EQ(Find(JournalSince(before), "cmd.exe: exit code"), -1);
    const RunResult r = Finish(run, "x");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Press any key to continue . . . \r\n");
}

TEST_F(SystemTools, ShutdownIsJournalledButNeverDone) {
    struct Case {
        std::string section, key, value;
        uint32_t exitCode;
    };
    const std::vector<Case> cases = {
        {"Account", "ShutdownPrivilege", "1", 0},
        {"Faults", "Shutdown", "fail", 5},
        {"Account", "ShutdownPrivilege", "0", 5},
    };
    for (const Case& c : cases) {
        MakePc();
        SetMachine(c.section, c.key, c.value);
        const RunResult r = RunIn(base, System32() / "shutdown.exe", {"-r", "-t", "5"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.key << "=" << c.value;
        EXPECT_EQ(Count(Journal(), "shutdown.exe: restart requested (shutdown -r -t 5)"),
                  c.exitCode == 0 ? 1 : 0)
            << c.key << "=" << c.value;
        if (c.exitCode != 0) {
            EXPECT_EQ(r.err, "Access is denied.(5)\r\n");
        }
    }
}

TEST_F(SystemTools, PowerShellFaults) {
    const std::vector<std::string> getPolicy = {"Get-ExecutionPolicy", "-Scope", "CurrentUser"};
    ASSERT_EQ(SimCmd({"pc", "set", "Faults", "PowerShell.PolicySilent=1"}).status, 0);
    EXPECT_EQ(PowerShell(getPolicy).out, "");
    EXPECT_EQ(EnableFlags(), "True\r\nTrue\r\nTrue\r\n"); // only the policy query is silent

    // A silent PowerShell prints nothing but still acts.
    SetMachine("Faults", "PowerShell.Silent", "1");
    EXPECT_EQ(EnableFlags(), "");
    DeviceScript("DisRTD3Tbt3", kTbtId, kDisBody);
    SetMachine("Faults", "PowerShell.Silent", "0");
    EXPECT_EQ(EnableFlags(), "True\r\nFalse\r\nTrue\r\n");

    // A hang of 300 PC seconds at 1000 times the speed.
    SetMachine("Faults", "PowerShell.Hang", "300");
    SetMachine("Faults", "PowerShell.PolicySilent", "0");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(PowerShell(getPolicy).out, "Undefined\r\n");
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(290));

    // A Put() that WMI refuses: an error for the one matching object, nothing changed, and the
    // script ends normally all the same.
    SetMachine("Faults", "PowerShell.Hang", "");
    SetMachine("Faults", "PowerShell.PutFails", "1");
    size_t from = Journal().size();
    RunResult r = DeviceScript("EnRTD3Tbt3", kTbtId, kEnBody);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.err, "Exception calling \"Put\" with \"0\" argument(s): \"Generic failure \"\r\n"
                     "    + CategoryInfo          : NotSpecified: (:) [], MethodInvocationException\r\n"
                     "    + FullyQualifiedErrorId : ManagementException\r\n");
    EXPECT_GE(
        Find(JournalSince(from), "MSPower_DeviceEnable " + kTbtInstance + ": Put failed, Enable stays False"),
        0);
    EXPECT_EQ(EnableFlags(), "True\r\nFalse\r\nTrue\r\n");
    SetMachine("Faults", "PowerShell.PutFails", "");

    // A policy whose registry key is locked stays as it was.
    SetMachine("Faults", "PowerShell.PolicyLocked", "1");
    from = Journal().size();
    r = PowerShell({"Set-ExecutionPolicy", "-ExecutionPolicy", "Bypass", "-Scope", "CurrentUser"});
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.err,
              "Set-ExecutionPolicy : Access to the registry key "
              "'HKEY_CURRENT_USER\\Software\\Microsoft\\PowerShell\\1\\ShellIds\\Microsoft.PowerShell' is "
              "denied.\r\n");
    EXPECT_GE(Find(JournalSince(from), "execution policy (CurrentUser) not set: access denied"), 0);
    EXPECT_EQ(PowerShell(getPolicy).out, "Undefined\r\n");
    SetMachine("Faults", "PowerShell.PolicyLocked", "");

    // Without PowerShell the batch file's command is not found.
    for (const bool deleted : {true, false}) {
        if (deleted)
            fs::remove(PowerShellExe());
        else
            ASSERT_EQ(SimCmd({"new-pc", pc.string(), "--no-powershell"}).status, 0);
        EXPECT_FALSE(fs::exists(PowerShellExe()));
        EXPECT_TRUE(fs::exists(System32() / "cmd.exe"));
        const RunResult r = DeviceScript("GetRTD3Tbt3", kTbtId, kGetBody);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.exitCode, 9009u);
    }
}

} // namespace
} // namespace scenario
