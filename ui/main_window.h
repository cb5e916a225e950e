#pragma once
// The program's one window: a fixed notice, a log box into which the whole program writes its
// progress lines, a progress bar and the Exit, Check, Update and About buttons. Everything runs on
// the one thread; long work runs inside a button's handler and the window stays alive because
// every appended line pumps the waiting messages.
#include "log/window_link.h"
#include "platform/format.h"
#include "platform/window.h"

#include <string>

// Control ids.
constexpr int kNoticeTextId = 11;
constexpr int kNoticeCaptionId = 12;
constexpr int kInfoCaptionId = 13;
constexpr int kLogId = 14;
constexpr int kProgressId = 20;
constexpr int kExitId = 100;
constexpr int kCheckId = 101;
constexpr int kUpdateId = 102;
constexpr int kAboutId = 103;

// The one timer: it gives the buttons back after Check or Update.
constexpr int kButtonsTimer = 2;

// Exit codes of the window mode.
constexpr uint16_t kExitByExitCommand = 20;
constexpr uint16_t kExitByCloseCommand = 0;

class CMainWnd : public plat::WindowHandler {
  public:
    CMainWnd();
    CMainWnd(const CMainWnd&) = delete;
    CMainWnd& operator=(const CMainWnd&) = delete;

    // First call only: start values, the title and the window with its controls.
    void InitWindow(const std::wstring& title, bool smoothProgress);
    void SetRange(int lower, int upper, int step);
    // Returns the bar's previous position; before the window exists the stored one.
    int SetProgress(int position);
    template <typename... Args> void SetNoticeText(std::wstring_view format, const Args&... args) {
        SetNoticeTextFormatted(Fmt(format, args...));
    }
    void AppendLine(const std::wstring& text);
    void ClearLog();
    // Dispatches what waits, one message at a time, without blocking.
    void PumpMessages(bool escapeEndsProgram);
    void ReadOwnVersions();
    void SavePosition();
    void HideWindow();
    // What every orderly end of the process does with the window: its position is kept once more.
    void DestroyWindow();

    // The buttons.
    [[noreturn]] void OnExit();
    void OnCheck();
    void OnUpdate();
    void OnAbout();

    // The message table.
    void OnCommand(int controlId) override;
    [[noreturn]] void OnClose() override;
    void OnTimer(int timerId) override;
    plat::ControlColours OnCtlColor(int controlId) override;

    // For the opening lines of the window mode.
    const std::wstring& ToolVersion() const { return m_csToolVersion; }
    const std::wstring& ProductVersion() const { return m_csProductVersion; }

  private:
    void InitDefaults();
    bool CreateWindowAndControls(const std::wstring& title, bool smoothProgress);
    void LayoutControls(int width, int height);
    void ShowIfHidden();
    void SetNoticeTextFormatted(std::wstring text);
    bool WindowExists() const;
    // The commands' shared steps.
    void DisableButtons();
    void OpenCommand(bool check);
    void DockNotFound();
    void AppendFullFormVersions(bool updateListing);
    void AppendShortFormVersions();
    void StopTakingInput();
    // Ends the process, the window's position kept.
    [[noreturn]] void EndProcess(uint16_t exitCode);

    // The log service of the lower layers, while the window exists.
    class Link : public WindowLink {
      public:
        explicit Link(CMainWnd& window) : window_(window) {}
        void AppendLine(const std::wstring& line) override { window_.AppendLine(line); }
        void SetProgress(int position) override { window_.SetProgress(position); }
        bool AskYesNo(const std::wstring& caption, const std::wstring& text) override;
        void ShowError(const std::wstring& caption, const std::wstring& text) override;
        void PumpMessages() override { window_.PumpMessages(true); }

      private:
        CMainWnd& window_;
    };

    bool m_bCreated = false;
    std::wstring m_csToolVersion;
    std::wstring m_csProductVersion;
    bool m_bStopPump = false;
    bool m_bSavePosition = true;
    int m_nPos = 0;
    int m_nStep = 1;
    int m_nUpper = 100;
    int m_nLower = 0;
    float m_fScale = 1.0f;
    std::wstring m_csLog;
    std::wstring m_csTitle;
    std::wstring m_csCheckLabel = L" Check ";
    std::wstring m_csUpdateLabel = L" Update ";
    std::wstring m_csAboutLabel = L" About ";
    std::wstring m_csExitLabel = L" Exit ";
    plat::FontRequest m_fontMessage;
    Link m_link{*this};
};

extern CMainWnd theMainWnd;

// Appends the firmware package version of the program file to the log box; nothing when it
// cannot be read.
void ShowPackageVersion();
