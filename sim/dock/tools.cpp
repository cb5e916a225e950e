/*
 * Emulates what the package tools do to the simulated dock. Handlers check arguments or load
 * firmware images where they need them, then edit the dock state through OnDock, which holds the
 * PC lock and afterwards brings machine.ini in line and saves dock.ini. The guards NeedDock,
 * NeedFilter, NeedDpAccess and NeedAudio each note why a step cannot run, and Skipped or ReadFails
 * apply the run's faults before anything changes. Files the real tools would leave are collected
 * in run.files, mostly after the lock is released. Commands that restart the dock store a token in
 * "Resetting" under the lock, and only then does FinishRestart start the process that later calls
 * BringDockBack with that token.
 */
#include "platform/clock.h"
#include "platform/format.h"
#include "sim/dock/tool.h"
#include "sim/lib/dock_ops.h"
#include "sim/lib/image.h"
#include "sim/pc/sim_pc.h"

#include <chrono>
#include <functional>
#include <random>

namespace zsim::dock {

// Every note goes both to the simulator journal and to the lines kept for DEBUG.LOG, so the two
// always match.
void Run::Note(const std::string& text) {
    plat::sim::Journal(text);
    log.push_back(text);
}

namespace {

// Runs f on the locked state (saved and machine.ini brought in line afterwards); f's code, or 1
// when the PC has no dock state.
int OnDock(Run& run, const std::function<int(DockState&)>& f) {
    // The lambda always returns true, so ChangeDock syncs and saves after every run of f, also one
    // that returned a failure code.
    int code = 1;
    const std::string error = ChangeDock(run.pc, [&](DockState& s) {
        code = f(s);
        return true;
    });
    // A load, sync or save error replaces f's code with 1, even when f reported success; f's own
    // notes stay in the log.
    if (!error.empty()) {
        run.Note("failed: " + error);
        return 1;
    }
    return code;
}

// Present is false while the dock is detached, marked Lost or holding a restart token; only Lost
// gets its own message.
bool NeedDock(Run& run, const DockState& s) {
    if (s.Present())
        return true;
    run.Note(s.Flag("Lost") ? "failed: the dock does not answer" : "failed: no dock on the bus");
    return false;
}

// Both flags of that USB level are needed: Afd sets the installed one, and Reload or a dock
// restart copies it into the loaded one. For usb 2 that means U2FilterInstalled and
// U2FilterLoaded.
bool NeedFilter(Run& run, const DockState& s, int usb) {
    const std::string p = FmtA("U%dFilter", usb);
    if (s.Flag(p + "Installed") && s.Flag(p + "Loaded"))
        return true;
    run.Note(FmtA("failed: the USB%d hub filter driver is not working", usb));
    return false;
}

// Callers put this after their precondition checks, so the fault only shows once the tool would
// really act.
bool Skipped(Run& run) {
    if (run.Failing())
        run.Note("fault: the tool fails; the dock is left as it was");
    return run.Failing();
}

// A reading tool reads even when only its exit code is faulted; "<Tool>.Fail" makes it fail.
bool ReadFails(Run& run) {
    if (run.fail)
        run.Note("fault: the reading fails");
    return run.fail;
}

// Every listed key must be non-empty and pass CheckSetting. CheckSetting may rewrite a value into
// canonical text, for example upper-case hex hub versions, and that text is stored back so callers
// read the normalized form. A missing image or any bad key gives a note and nothing.
std::optional<IniSection> Image(Run& run, const std::string& path, const char* component,
                                const std::vector<const char*>& keys) {
    auto image = LoadImage(path, component);
    bool ok = image.has_value();
    for (const char* key : keys) {
        std::string value = ok ? image->Value(key).value_or("") : "";
        // Once ok is false it stays false, so later keys are neither checked nor normalized.
        if (ok && (!CheckSetting(key, value).empty() || value.empty()))
            ok = false;
        else if (ok)
            image->Set(key, value);
    }
    if (!ok) {
        run.Note("failed: no valid " + std::string(component) + " image " + path);
        return std::nullopt;
    }
    return image;
}

// Tells this restart from any other: the one that brings the dock back must be the last that began.
std::string Token() {
    // Joins a random_device value and the steady clock's tick count with a dash.
    std::random_device random;
    return FmtA("%u-%lld", random(),
                static_cast<long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

// The dock leaves the bus until a process of its own brings it back (RestartDockLater).
std::string BeginRestart(DockState& s) {
    // Storing the token makes Present() false at once, so every guarded tool treats the dock as
    // gone until BringDockBack clears it with the same token.
    const std::string token = Token();
    s.Set("Resetting", token);
    return token;
}

void FinishRestart(Run& run, const std::string& token) {
    // An empty token means no restart was begun: the command failed or was not a reset.
    if (token.empty())
        return;
    // This runs after OnDock returned, so dock.ini already holds the token and the lock is free
    // for the restart process. Seconds("Reset") reads "Reset.Time" under a fresh lock; 20 is used
    // only when the state cannot be read.
    const auto state = ReadDock(run.pc);
    RestartDockLater(run.pc, token, state ? state->Seconds("Reset") : 20);
}

// Each line gets CRLF, the last one too: {"a", "b"} gives "a\r\nb\r\n".
std::string Lines(std::initializer_list<std::string> lines) {
    std::string out;
    for (const auto& l : lines)
        out += l + "\r\n";
    return out;
}

} // namespace

int Afd(Run& run) {
    // The folder name is compared in any case; any other folder is refused before the lock is
    // taken.
    const int usb = EqualsNoCase(run.folderName, "USB_HUB2")   ? 2
                    : EqualsNoCase(run.folderName, "USB_HUB3") ? 3
                                                               : 0;
    if (usb == 0) {
        run.Note("failed: /AFD runs in \\USB_HUB2 or \\USB_HUB3");
        return 1;
    }
    return OnDock(run, [&](DockState& s) {
        if (!NeedDock(run, s) || Skipped(run))
            return 1;
        // Only the installed flag is set; the filter counts as working once Reload or a restart
        // copies it into the loaded flag.
        s.Set(FmtA("U%dFilterInstalled", usb), "1");
        run.Note(FmtA("USB%d hub filter driver installed", usb));
        return 0;
    });
}

int HubFirmware(Run& run) {
    // The image is checked before the lock, so a bad HubFw.bin returns 3 without touching the
    // dock.
    const auto image = Image(run, run.exeFolder + "/HubFw.bin", "UsbHub", {"UsbHub1", "UsbHub2"});
    if (!image)
        return 3;
    return OnDock(run, [&](DockState& s) {
        if (!NeedDock(run, s) || Skipped(run))
            return 1;
        // Image already required both keys to be present and non-empty.
        const std::string hub1 = *image->Value("UsbHub1"), hub2 = *image->Value("UsbHub2");
        s.Set("UsbHub1", hub1);
        s.Set("UsbHub2", hub2);
        // Clearing BlankHubs unblocks McuProgram and ends SpeedCheck2's answer of 5.
        s.Set("BlankHubs", "0");
        run.Note(FmtA("USB hubs programmed to %s and %s", hub1, hub2));
        return 0;
    });
}

int SpeedCheck(Run& run) {
    // Any tool name other than "SpeedCheck3" checks USB2.
    const int usb = run.tool == "SpeedCheck3" ? 3 : 2;
    const int code = OnDock(run, [&](DockState& s) {
        // A tester's sequence of answers comes first, one per run.
        const std::string key = FmtA("SpeedCheck%dCodes", usb);
        // A queue of answers such as "5, 2" comes first: this run answers 5 and stores " 2", the
        // next run answers 2 and erases the key. An entry that does not parse answers 1. The queue
        // skips the presence and fault checks.
        std::string codes = s.Get(key);
        if (!codes.empty()) {
            const size_t comma = codes.find(',');
            const int answer = static_cast<int>(ParseExitCode(Trim(codes.substr(0, comma))).value_or(1));
            codes = comma == std::string::npos ? "" : codes.substr(comma + 1);
            if (codes.empty())
                s.Erase(key);
            else
                s.Set(key, codes);
            run.Note(FmtA("hub speed check (USB%d): code %d (from %s)", usb, answer, key));
            return answer;
        }
        // Without a queue the answer is 1 when the dock is absent or the reading is faulted, 5 for
        // USB2 while BlankHubs is positive, the USB level (2 or 3) when both filter flags are set,
        // and 1 otherwise.
        int answer = 1;
        if (!s.Present() || ReadFails(run))
            answer = 1;
        else if (usb == 2 && s.GetInt("BlankHubs", 0) > 0)
            answer = 5;
        else if (s.Flag(FmtA("U%dFilterInstalled", usb)) && s.Flag(FmtA("U%dFilterLoaded", usb)))
            answer = usb;
        run.Note(FmtA("hub speed check (USB%d): code %d", usb, answer));
        return answer;
    });
    // Only the USB3 check leaves ReturnCode.txt. It is written even when the dock could not be
    // read and holds the same code the tool returns.
    if (usb == 3)
        run.files.push_back({"ReturnCode.txt", Lines({"[Result]", FmtA("Return Code=%d", code)}), true});
    return code;
}

int Reload(Run& run) {
    // A parent folder named "MCU2" in any case picks USB2; every other parent picks USB3.
    const int usb = EqualsNoCase(run.parentName, "MCU2") ? 2 : 3;
    return OnDock(run, [&](DockState& s) {
        if (!NeedDock(run, s) || Skipped(run))
            return 1;
        // Loaded takes whatever Installed holds, so a reload without an installed filter clears
        // the loaded flag.
        s.Set(FmtA("U%dFilterLoaded", usb), s.Get(FmtA("U%dFilterInstalled", usb)));
        run.Note(FmtA("USB%d hub driver reloaded", usb));
        return 0;
    });
}

int McuRead(Run& run) {
    if (run.args.size() != 1 || run.args[0] != "40") {
        run.Note("failed: RSVREAD knows only command 40");
        return 1;
    }
    std::string bytes;
    const int code = OnDock(run, [&](DockState& s) {
        if (!NeedDock(run, s) || !NeedFilter(run, s, 2) || ReadFails(run))
            return 1;
        const auto mcu = s.McuBytes();
        const PdBytes pd1 = s.Pd("Pd1"), pd2 = s.Pd("Pd2");
        // Read-out layout: the two MCU bytes, then all Pd1 bytes, then all Pd2 bytes. When a guard
        // fails, bytes stays empty and no DataOutput.bin is written.
        bytes = {static_cast<char>(mcu[0]), static_cast<char>(mcu[1])};
        for (const PdBytes& pd : {pd1, pd2})
            for (uint8_t b : pd)
                bytes += static_cast<char>(b);
        // McuInvalidReadings counts down. With 2, this reading and the next get 0x66 as their
        // first byte, and then the key is erased.
        const int64_t invalid = s.GetInt("McuInvalidReadings", 0);
        if (invalid > 0) {
            bytes[0] = 0x66;
            if (invalid == 1)
                s.Erase("McuInvalidReadings");
            else
                s.Set("McuInvalidReadings", std::to_string(invalid - 1));
            run.Note("MCU command 40: invalid read-out (0x66)");
        } else {
            run.Note(FmtA("MCU command 40: versions read: Mcu %s, Pd1 %s", McuReading(mcu),
                          PdReading(pd1, PdLongForm(mcu[1]))));
        }
        return 0;
    });
    if (!bytes.empty())
        run.files.push_back({"DataOutput.bin", bytes, true});
    return code;
}

int McuWrite(Run& run) {
    // Two arguments are joined by a space, so {"41", "1"} gives "41 1"; any other count gives "",
    // which ends as an unknown command.
    const std::string command = run.args.size() == 2 ? run.args[0] + " " + run.args[1] : "";
    std::string token;
    const int code = OnDock(run, [&](DockState& s) {
        if (!NeedDock(run, s) || !NeedFilter(run, s, 2))
            return 1;
        // The fault is checked inside each known command, so an unknown command fails with its own
        // note instead of the fault note.
        const auto act = [&](const char* key, const char* value, const char* what) {
            if (Skipped(run))
                return 1;
            s.Set(key, value);
            run.Note(FmtA("MCU command %s: %s", command, what));
            return 0;
        };
        if (command == "41 1")
            return act("LpCtl", "1", "LP_CTL on");
        if (command == "41 0")
            return act("LpCtl", "0", "LP_CTL off");
        if (command == "47 0")
            return act("BcCtl", "0", "BC_CTL pulled down");
        if (command == "48 0")
            return act("DpAudioPower", "0", "DP hub and audio power off");
        if (command == "48 1")
            return act("DpAudioPower", "1", "DP hub and audio power on");
        if (command == "43 1") {
            if (Skipped(run))
                return 1;
            run.Note("MCU command 43 1: dock reset");
            token = BeginRestart(s);
            return 0;
        }
        run.Note("failed: unknown MCU command " + command);
        return 1;
    });
    // The token is non-empty only when "43 1" got past its fault check.
    FinishRestart(run, token);
    return code;
}

int McuProgram(Run& run) {
    std::string token;
    const int code = OnDock(run, [&](DockState& s) {
        if (!NeedDock(run, s) || !NeedFilter(run, s, 2))
            return 1;
        // Blank hubs give 5, the same code SpeedCheck2 answers for them.
        if (s.GetInt("BlankHubs", 0) > 0) {
            run.Note("failed: the hub firmware must be programmed first");
            return 5;
        }
        // BC_CTL must be 0; McuWrite "47 0" sets it that way, and a restart sets it back to 1.
        if (s.Flag("BcCtl")) {
            run.Note("failed: BC_CTL is not pulled down");
            return 1;
        }
        // This image is loaded inside the lock and after the dock checks, so a bad McuFw.bin only
        // shows once the dock is ready.
        const auto image = Image(run, run.exeFolder + "/McuFw.bin", "Mcu", {"Mcu"});
        if (!image)
            return 3;
        if (Skipped(run))
            return 1;
        s.Set("Mcu", *image->Value("Mcu"));
        run.Note(FmtA("MCU programmed to %s; the dock restarts", McuReading(s.McuBytes())));
        token = BeginRestart(s);
        return 0;
    });
    FinishRestart(run, token);
    return code;
}

int TbtEnum(Run& run) {
    std::string text;
    const int code = OnDock(run, [&](DockState& s) {
        if (!NeedDock(run, s) || ReadFails(run))
            return 1;
        // The ID line is fixed; only VER follows the dock's current Tbt value.
        text = Lines({"[ZENTOR]", "ID=0x15EF", "VER=" + s.Get("Tbt")});
        run.Note("Thunderbolt NVM version read: " + s.Get("Tbt"));
        return 0;
    });
    if (!text.empty())
        run.files.push_back({"EnumUpdatableDevices.log", text, true});
    return code;
}

int TbtProgram(Run& run) {
    const auto image = Image(run, run.exeFolder + "/TbtNvm.bin", "TbtPd", {"Tbt", "Pd1", "Pd2"});
    if (!image)
        return 3;
    return OnDock(run, [&](DockState& s) {
        if (!NeedDock(run, s) || Skipped(run))
            return 1;
        // The new versions are staged in the Pending keys. ApplyDockRestart moves them into Tbt,
        // Pd1 and Pd2 at the next restart, so TbtEnum reads the old version until then.
        for (const char* key : {"Tbt", "Pd1", "Pd2"})
            s.Set(std::string(key) + "Pending", *image->Value(key));
        // Whether the PD reading uses its long form depends on the MCU's second byte.
        run.Note(FmtA("Thunderbolt NVM programmed to %s, PD to %s (active after the dock restarts)",
                      *image->Value("Tbt"),
                      PdReading(*ParsePd(*image->Value("Pd1")), PdLongForm(s.McuBytes()[1]))));
        return 0;
    });
}

namespace {

// Power is checked before LP_CTL, so with both off the note names the power.
bool NeedDpAccess(Run& run, const DockState& s) {
    if (!s.Flag("DpAudioPower")) {
        run.Note("failed: the DP hub has no power");
        return false;
    }
    if (!s.Flag("LpCtl")) {
        run.Note("failed: no access to the DP hub firmware (LP_CTL off)");
        return false;
    }
    return true;
}

} // namespace

int DpRead(Run& run) {
    std::string version;
    std::string form;
    const int code = OnDock(run, [&](DockState& s) {
        if (!NeedDock(run, s) || !NeedDpAccess(run, s) || ReadFails(run))
            return 1;
        form = s.Get("DpRead.Form");
        version = s.Get("DpHub");
        // DpZeroReadings counts down the same way: while it is positive, the reading is "0.00.000"
        // and the count drops by one per read.
        const int64_t zero = s.GetInt("DpZeroReadings", 0);
        if (zero > 0) {
            version = "0.00.000";
            if (zero == 1)
                s.Erase("DpZeroReadings");
            else
                s.Set("DpZeroReadings", std::to_string(zero - 1));
        }
        run.Note("DP hub version read: " + version);
        return 0;
    });
    if (!version.empty()) {
        // With version "1.02.003": "" or "ver" gives "Ver1.02.003", "plain" gives "1.02.003",
        // "ver-backslash" gives "Ver1.02.003\bank0", and "backslash" gives "1.02.003\bank0".
        const bool ver = form.empty() || form.starts_with("ver");
        const bool backslash = form.ends_with("backslash");
        const std::string first = (ver ? "Ver" : "") + version + (backslash ? "\\bank0" : "");
        run.files.push_back({"update.log", Lines({first, "Read firmware version done"}), true});
    }
    return code;
}

int DpProgram(Run& run) {
    std::string file;
    // Takes the argument after each "-fr" in any case; when there are several, the last pair wins.
    for (size_t i = 0; i + 1 < run.args.size(); ++i)
        if (EqualsNoCase(run.args[i], "-fr"))
            file = run.args[i + 1];
    // Every outcome goes through this, so update.log always records the code that is returned,
    // also for a missing or bad file.
    const auto result = [&](int code) {
        run.files.push_back(
            {"update.log",
             Lines({"Firmware file: " + file, "Programming...", FmtA("Update result: %d", code)}), true});
        return code;
    };
    if (file.empty()) {
        run.Note("failed: no -fr FILE");
        return result(2);
    }
    // The -fr path is used as given, not under exeFolder.
    const auto image = Image(run, file, "DpHub", {"DpHub"});
    if (!image)
        return result(2);
    return result(OnDock(run, [&](DockState& s) {
        if (!NeedDock(run, s) || !NeedDpAccess(run, s) || Skipped(run))
            return 1;
        s.Set("DpHub", *image->Value("DpHub"));
        run.Note("DP hub programmed to " + s.Get("DpHub"));
        return 0;
    }));
}

namespace {

bool NeedAudio(Run& run, const DockState& s) {
    if (!NeedDock(run, s))
        return false;
    if (!s.Flag("DpAudioPower")) {
        run.Note("failed: the audio chip has no power");
        return false;
    }
    return true;
}

} // namespace

int AudioRead(Run& run) {
    std::string version;
    const int code = OnDock(run, [&](DockState& s) {
        if (!NeedAudio(run, s) || ReadFails(run))
            return 1;
        version = s.Get("Audio");
        run.Note("audio version read: " + version);
        return 0;
    });
    if (!version.empty())
        run.files.push_back(
            {"FWUpdate.log", Lines({"TOOL_VERSION = 2.3.1", "CURRENT_VERSION = " + version}), true});
    return code;
}

int AudioProgram(Run& run) {
    std::string before, after;
    const auto image = Image(run, run.exeFolder + "/AudioFw.bin", "Audio", {"Audio"});
    // A bad image gives 3 without taking the lock.
    const int code = !image ? 3 : OnDock(run, [&](DockState& s) {
        if (!NeedAudio(run, s))
            return 1;
        // The current version is read before the fault check, so a faulted run still reports it.
        before = s.Get("Audio");
        if (Skipped(run))
            return 1;
        s.Set("Audio", *image->Value("Audio"));
        after = s.Get("Audio");
        run.Note("audio programmed to " + after);
        return 0;
    });
    // FWUpdate.log is written on every path. "0" stands in the log for an unknown current or new
    // version, and the status follows only the returned code.
    run.files.push_back(
        {"FWUpdate.log",
         Lines({"TOOL_VERSION = 2.3.1", "CURRENT_VERSION = " + (before.empty() ? "0" : before),
                "NEW_VERSION = " + (image ? *image->Value("Audio") : std::string("0")),
                std::string("UPDATE_STATUS = ") + (code == 0 ? "SUCCESS" : "FAIL")}),
         true});
    return code;
}

void BringDockBack(const Pc& pc, const std::string& token) {
    ChangeDock(pc, [&](DockState& s) {
        // If "Resetting" no longer holds this token, for example because a later reset stored a
        // new one, returning false leaves dock.ini and machine.ini untouched.
        if (s.Get("Resetting") != token)
            return false;
        // The token is cleared and the restart's effects are applied in one save, so the dock
        // reappears with its post-restart settings.
        s.Set("Resetting", "");
        ApplyDockRestart(s);
        plat::sim::Journal("dock back on the bus after its restart");
        return true;
    });
}

} // namespace zsim::dock
