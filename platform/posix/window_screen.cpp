// The simulated PC's screen: no display, a user who acts out the PC's user.txt, and files that
// show what a person would have seen (screen.ini and its numbered copies, screen.log).
#include "platform/format.h"
#include "platform/posix/pc_sleep.h"
#include "platform/posix/pc_time.h"
#include "platform/posix/process_end.h"
#include "platform/posix/screen_report.h"
#include "platform/posix/window_view.h"
#include "platform/process.h"
#include "platform/profile_text.h"
#include "platform/text.h"
#include "sim/pc/machine_ini.h"
#include "sim/pc/posix/host_io.h"
#include "sim/pc/sim_pc.h"
#include "sim/pc/user_script.h"

#include <cmath>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace plat::win {
namespace {

// Exit codes that no path of the programs gives: the screen's user ended a run that would
// otherwise hang, or could not start it.
constexpr uint16_t kScriptEndedWindowOpen = 0x0BAD;
// Exit code used when a box comes up that no waiting Box step names, or when the step's answer
// fits none of the box's buttons.
constexpr uint16_t kUnansweredMessageBox = 0x0BAB;
// Exit code used when the user script's reader reports an error.
constexpr uint16_t kBadUserScript = 0x0BAE;

// Defaults that MachineInt falls back to when the machine's [Screen] key is missing, zero or
// negative.
constexpr int kDefaultDpi = 96;
constexpr int kDefaultWidth = 1920;
constexpr int kDefaultHeight = 1080;

std::string Quoted(std::wstring_view text) {
    return "\"" + sim::EscapeScreenText(text) + "\"";
}

// The same leading fields go into every box line, whether the box was answered or not, so log
// lines about one box line up.
std::string BoxLine(const ShownBox& box) {
    return FmtA("box caption=%s text=%s icon=%s buttons=%s", Quoted(box.caption), Quoted(box.text),
                IconName(box.icon), ButtonsName(box.buttons));
}

class SimulatedScreen;
// The one screen that ReportAtProcessEnd reports on; the constructor sets it and registers the
// hook.
SimulatedScreen* theScreen = nullptr;
void ReportAtProcessEnd();

class SimulatedScreen : public View {
  public:
    SimulatedScreen(int dpi, Rect area, std::vector<sim::UserStep> steps)
        : dpi_(dpi), area_(area), steps_(std::move(steps)), lastStepMs_(PcNowMs()) {
        theScreen = this;
        SetProcessEndHook(ReportAtProcessEnd);
    }
    ~SimulatedScreen() override {
        // Clears the pointer and hook only while they still belong to this screen, so destroying
        // an older screen leaves a newer one hooked.
        if (theScreen == this) {
            theScreen = nullptr;
            SetProcessEndHook(nullptr);
        }
    }
    SimulatedScreen(const SimulatedScreen&) = delete;
    SimulatedScreen& operator=(const SimulatedScreen&) = delete;

    // Nothing is drawn: window and control changes are ignored, because WriteReport reads the
    // model's state through Window() whenever it writes.
    int Dpi() override { return dpi_; }
    Rect WorkArea() override { return area_; }
    bool CreateMainWindow(const WindowState&) override { return true; }
    bool CreateControl(const WindowState&, const ControlState&) override { return true; }
    void WindowChanged(const WindowState&) override {}
    void ControlChanged(const WindowState&, const ControlState&) override {}
    void ScrollToBottom(const WindowState&, const ControlState& control) override {
        // Keeps the text as it stood when scrolled; WriteReport counts the control as scrolled
        // down only while its text is still exactly that.
        scrolledText_[control.id] = control.text;
    }
    // No descriptor: all input comes from script steps, driven through Poll, NextDueMs and Idle.
    int InputFd() override { return -1; }

    void Poll() override { Advance(); }

    // Worked example: last step taken at 1000 ms, After 2.5 s, now 2200 ms, gives left = 1300,
    // returned as 1300. Left is rounded up and capped at 4e9 so it fits in 32 bits.
    std::optional<uint32_t> NextDueMs() override {
        if (next_ >= steps_.size())
            return std::nullopt;
        const sim::UserStep& step = steps_[next_];
        switch (step.when) {
        case sim::StepWhen::Now:
            return 0;
        case sim::StepWhen::After: {
            const double left = lastStepMs_ + step.afterSeconds * 1000.0 - PcNowMs();
            return left <= 0 ? 0 : static_cast<uint32_t>(std::min(std::ceil(left), 4e9));
        }
        case sim::StepWhen::Log:
            // A Log step is due at once if the log already shows its text; otherwise it has no
            // time and waits for a later Poll.
            return LogShows(step.whenText) ? std::optional<uint32_t>(0) : std::nullopt;
        case sim::StepWhen::Box:
        // Box and Idle steps are never timed; MessageBox and Idle take them.
        case sim::StepWhen::Idle:
            return std::nullopt;
        }
        return std::nullopt;
    }

    void Idle() override {
        // An Idle step is acted out when the program goes idle, followed by any steps that are due
        // after it.
        if (next_ < steps_.size() && steps_[next_].when == sim::StepWhen::Idle) {
            Act(Take());
            Advance();
            return;
        }
        if (next_ >= steps_.size()) {
            Record("script ended with the window open");
        } else {
            const sim::UserStep& step = steps_[next_];
            Record(FmtA("script waits at line %d with the window open", step.line));
        }
        // End does not return.
        End(kScriptEndedWindowOpen);
    }

    MessageBoxAnswer MessageBox(const WindowState&, const std::wstring& text, const std::wstring& caption,
                                MessageBoxIcon icon, MessageBoxButtons buttons, bool) override {
        const ShownBox box{caption, text, icon, buttons};
        // Set before any check, so a report written while the box is up, including the exit report
        // from ReportAtProcessEnd, shows it.
        boxUp_ = box;
        // The waiting step must be a Box step whose text equals the caption exactly, case
        // included.
        if (next_ >= steps_.size() || steps_[next_].when != sim::StepWhen::Box ||
            steps_[next_].whenText != caption) {
            Record(BoxLine(box) + " answer=none: no step waits for it");
            End(kUnansweredMessageBox);
        }
        const sim::UserStep step = Take();
        MessageBoxAnswer answer = MessageBoxAnswer::None;
        // Answers only when the step's word fits the box's buttons. Any other button set, or any
        // other word, leaves None and ends the run.
        if (step.actionText == L"OK" && buttons == MessageBoxButtons::Ok)
            answer = MessageBoxAnswer::Ok;
        else if (step.actionText == L"Yes" && buttons == MessageBoxButtons::YesNo)
            answer = MessageBoxAnswer::Yes;
        else if (step.actionText == L"No" && buttons == MessageBoxButtons::YesNo)
            answer = MessageBoxAnswer::No;
        if (answer == MessageBoxAnswer::None) {
            Record(FmtA("%s answer=none: line %d answers %s, which is no button of the box", BoxLine(box),
                        step.line, step.actionText));
            End(kUnansweredMessageBox);
        }
        NotePcUserInput();
        Record(BoxLine(box) + " answer=" + AnswerName(answer));
        // Written while boxUp_ is still set, so this report shows the box that was answered.
        WriteReport("box");
        boxUp_.reset();
        return answer;
    }

    // Writes screen.ini and its numbered copy screen-<n>.ini; returns the copy's name.
    std::string WriteReport(const std::string& reason) {
        ReportContext context;
        context.reason = reason;
        context.dpi = dpi_;
        context.box = boxUp_;
        const WindowState& window = Window();
        for (const auto& control : window.controls) {
            const auto scrolled = scrolledText_.find(control.id);
            if (scrolled != scrolledText_.end() && scrolled->second == control.text)
                context.scrolledDown.push_back(control.id);
        }
        const std::string report = ScreenReport(window, context);
        // Copies are numbered from 1 per screen. screen.ini is replaced each time and holds the
        // latest report.
        const std::string copy = FmtA("screen-%d.ini", ++reports_);
        host::ReplaceHostFile(sim::Root() + "/" + copy, report);
        host::ReplaceHostFile(sim::Root() + "/screen.ini", report);
        return copy;
    }

    // One line in screen.log and the same in the journal.
    void Record(const std::string& text) {
        const std::string line = text + "\n";
        // Opened for each line and appended, so lines stay in order. When the open fails, the line
        // still reaches the journal.
        host::UniqueFd fd(
            ::open((sim::Root() + "/screen.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
        if (fd.Valid())
            host::WriteAll(fd.Get(), line);
        sim::Journal("screen: " + text);
    }

    [[noreturn]] void End(uint16_t code) { ExitProcess(code); }

  private:
    sim::UserStep Take() {
        // Stamps the time of taking, so the next After step counts from this one.
        lastStepMs_ = PcNowMs();
        return steps_[next_++];
    }

    bool LogShows(const std::wstring& text) const {
        // Only the first Edit control in creation order is searched; no Edit control means false.
        for (const auto& control : Window().controls)
            if (control.kind == ControlKind::Edit)
                return control.text.find(text) != std::wstring::npos;
        return false;
    }

    bool Due(const sim::UserStep& step) const {
        switch (step.when) {
        case sim::StepWhen::Now:
            return true;
        case sim::StepWhen::After:
            // The same rule as NextDueMs, as a yes or no.
            return PcNowMs() >= lastStepMs_ + step.afterSeconds * 1000.0;
        case sim::StepWhen::Log:
            return LogShows(step.whenText);
        case sim::StepWhen::Box:
        case sim::StepWhen::Idle:
            return false;
        }
        return false;
    }

    void Advance() {
        // Acts out steps in order and stops at the first that is not due. A posted click has not
        // been handled yet, so a Log step just after it sees only what the log already showed.
        while (next_ < steps_.size() && Due(steps_[next_]))
            Act(Take());
    }

    void Act(const sim::UserStep& step) {
        // A snapshot only watches, so it does not count as the user's input.
        if (step.action != sim::StepAction::Snapshot)
            NotePcUserInput();
        const WindowState& window = Window();
        switch (step.action) {
        case sim::StepAction::Click: {
            const std::string what = "click " + Quoted(step.actionText);
            const ControlState* button = nullptr;
            // The first button in creation order whose text, trimmed of blanks, matches the step's
            // text.
            for (const auto& control : window.controls)
                if (control.kind == ControlKind::Button &&
                    sim::TrimBlanksW(control.text) == sim::TrimBlanksW(step.actionText)) {
                    button = &control;
                    break;
                }
            // The checks run in this order; the first that fails is recorded and nothing is
            // posted.
            if (!button)
                Record(what + ": no such button, nothing happened");
            else if (!window.visible)
                Record(what + ": the window is hidden, nothing happened");
            else if (!button->visible)
                Record(what + ": the button is hidden, nothing happened");
            else if (!button->enabled)
                Record(what + ": the button is disabled, nothing happened");
            else {
                Record(what);
                Post({InputMessage::Kind::Command, button->id, 0});
            }
            break;
        }
        case sim::StepAction::Escape:
        case sim::StepAction::Close: {
            const bool escape = step.action == sim::StepAction::Escape;
            const std::string what = escape ? "escape" : "close";
            if (!window.exists) {
                Record(what + ": no window, nothing happened");
                break;
            }
            Record(what);
            // Escape arrives as the character 27, as a key press; Close arrives as a close
            // message.
            Post(escape ? InputMessage{InputMessage::Kind::Char, 0, 27}
                        : InputMessage{InputMessage::Kind::Close, 0, 0});
            break;
        }
        case sim::StepAction::Snapshot:
            Record("snapshot " + WriteReport("snapshot"));
            break;
        case sim::StepAction::Answer:
            // Only a message box takes an answer; the script's reader keeps answers to box steps.
            break;
        }
    }

    int dpi_;
    Rect area_;
    std::vector<sim::UserStep> steps_;
    size_t next_ = 0;
    double lastStepMs_;
    int reports_ = 0;
    std::optional<ShownBox> boxUp_;
    std::map<int, std::wstring> scrolledText_;
};

void ReportAtProcessEnd() {
    if (theScreen)
        theScreen->WriteReport("exit");
}

// Worked example: Width=0, Width=-5 and Width=abc all give 1920. The first two read as values that
// are not positive; "abc" has no digits and reads as 0.
int MachineInt(std::wstring_view text, const wchar_t* key, int fallback) {
    const auto value = ProfileLookup(text, L"Screen", key);
    const int number = value ? ProfileParseInt(*value, fallback) : fallback;
    return number > 0 ? number : fallback;
}

} // namespace

std::unique_ptr<View> MakeSimulatedScreen() {
    const std::wstring machine = sim::MachineText();
    const auto headless = ProfileLookup(machine, L"Screen", L"Headless");
    // There is no simulated screen unless [Screen] Headless is present and reads as nonzero.
    if (!headless || ProfileParseInt(*headless, 0) == 0)
        return nullptr;
    const int dpi = MachineInt(machine, L"Dpi", kDefaultDpi);
    const Rect area{0, 0, MachineInt(machine, L"Width", kDefaultWidth),
                    MachineInt(machine, L"Height", kDefaultHeight)};

    const auto text = host::ReadHostFile(sim::UserScriptPath());
    // A missing script file is read as empty text.
    sim::UserScript script = sim::ParseUserScript(text ? *text : std::string());
    // Made before the error check, so Record can log the error and the exit hook is already in
    // place when End runs.
    auto screen = std::make_unique<SimulatedScreen>(dpi, area, std::move(script.steps));
    // A user who cannot follow the script would do something other than the test means.
    if (!script.error.empty()) {
        screen->Record("bad script: " + script.error);
        screen->End(kBadUserScript);
    }
    return screen;
}

} // namespace plat::win
