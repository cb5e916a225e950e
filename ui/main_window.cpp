#include "ui/main_window.h"

#include "app/end_of_run.h"
#include "app/own_version.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/spawn.h"
#include "ui/window_layout.h"

#include <array>

CMainWnd theMainWnd;

namespace {

// A bare name: the profile call puts it in the Windows folder, where an application without a
// registry key of its own keeps its settings.
constexpr const wchar_t* kPositionProfile = L"Zentor_FwUpdate.ini";
constexpr size_t kNoticeBufferUnits = 512;
constexpr uint32_t kEscape = 27;

constexpr plat::Rgb kPanelGrey{240, 240, 240};
constexpr plat::Rgb kBlue{0, 0, 255};
constexpr plat::Rgb kBlack{0, 0, 0};

struct ControlSpec {
    int id;
    plat::ControlKind kind;
};

// In creation order.
constexpr std::array<ControlSpec, 9> kControls{{
    {kNoticeCaptionId, plat::ControlKind::Static},
    {kNoticeTextId, plat::ControlKind::Static},
    {kInfoCaptionId, plat::ControlKind::Static},
    {kProgressId, plat::ControlKind::Progress},
    {kExitId, plat::ControlKind::Button},
    {kCheckId, plat::ControlKind::Button},
    {kUpdateId, plat::ControlKind::Button},
    {kAboutId, plat::ControlKind::Button},
    {kLogId, plat::ControlKind::Edit},
}};

plat::Rect ToRect(const LayoutRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace

CMainWnd::CMainWnd() = default;

bool CMainWnd::Link::AskYesNo(const std::wstring& caption, const std::wstring& text) {
    return plat::ShowMessageBox(text, caption, plat::MessageBoxIcon::Warning, plat::MessageBoxButtons::YesNo,
                                false) == plat::MessageBoxAnswer::Yes;
}

void CMainWnd::Link::ShowError(const std::wstring& caption, const std::wstring& text) {
    plat::ShowMessageBox(text, caption, plat::MessageBoxIcon::Error, plat::MessageBoxButtons::Ok, true);
}

bool CMainWnd::WindowExists() const {
    return m_bCreated && plat::MainWindowExists();
}

void CMainWnd::InitWindow(const std::wstring& title, bool smoothProgress) {
    if (m_bCreated)
        return;
    m_bCreated = true;
    InitDefaults();
    m_csTitle = title;
    CreateWindowAndControls(title, smoothProgress); // without it the services do nothing
    if (plat::MainWindowExists())
        SetWindowLink(&m_link);
}

void CMainWnd::InitDefaults() {
    m_csToolVersion.clear();
    m_csProductVersion.clear();
    m_bStopPump = false;
    m_bSavePosition = true;
    m_nPos = 0;
    m_nStep = 1;
    m_nUpper = 100;
    m_nLower = 0;
    m_csLog.clear();
    m_csCheckLabel = L" Check ";
    m_csUpdateLabel = L" Update ";
    m_csAboutLabel = L" About ";
    m_csExitLabel = L" Exit ";
    m_fScale = ScaleForDpi(plat::ScreenDpi());
}

bool CMainWnd::CreateWindowAndControls(const std::wstring& title, bool smoothProgress) {
    m_fontMessage = plat::FontRequest{true, L"", 0};
    if (!plat::CreateMainWindow(title, 390, 130, *this))
        return false;
    for (const ControlSpec& control : kControls)
        if (!plat::CreateControl(control.id, control.kind,
                                 control.kind == plat::ControlKind::Progress && smoothProgress))
            return false;
    plat::SetControlText(kExitId, m_csExitLabel);
    plat::SetControlText(kCheckId, m_csCheckLabel);
    plat::SetControlText(kUpdateId, m_csUpdateLabel);
    plat::SetControlText(kAboutId, m_csAboutLabel);

    for (int id : {kExitId, kCheckId, kUpdateId, kAboutId, kLogId})
        plat::SetControlFont(id, m_fontMessage);
    const MainWindowFonts fonts = FontsForScale(m_fScale);
    plat::SetControlFont(kNoticeCaptionId, {false, L"Segoe UI", fonts.captionHeight});
    plat::SetControlFont(kNoticeTextId, {false, L"Segoe UI", fonts.textHeight});
    plat::SetControlFont(kInfoCaptionId, {false, L"Segoe UI", fonts.infoHeight});

    const MainWindowLayout size = LayoutForScale(m_fScale);
    LayoutControls(size.width, size.height);
    plat::CenterMainWindow();
    ShowIfHidden();

    plat::SetControlText(kNoticeCaptionId, L"Before continuing, ensure the following:");
    plat::SetControlText(kInfoCaptionId, L"Information:");
    plat::SetControlText(kLogId, L"");
    return true;
}

void CMainWnd::LayoutControls(int width, int height) {
    // The window was made at (0, 0): edges at W and H make its outer size W x H.
    plat::Rect window = plat::MainWindowRect();
    window.right = width;
    window.bottom = height;
    plat::MoveMainWindow(window);

    const MainWindowLayout l = ::LayoutControls(m_fScale, width, height);
    plat::MoveControl(kNoticeCaptionId, ToRect(l.TextNoticeRect));
    plat::MoveControl(kNoticeTextId, ToRect(l.TextRect));
    plat::MoveControl(kCheckId, ToRect(l.CheckRect));
    plat::MoveControl(kUpdateId, ToRect(l.UpdateRect));
    plat::MoveControl(kExitId, ToRect(l.CancelRect));
    plat::MoveControl(kAboutId, ToRect(l.AboutRect));
    plat::MoveControl(kInfoCaptionId, ToRect(l.TextInfoRect));
    plat::MoveControl(kLogId, ToRect(l.MessageRect));
    plat::MoveControl(kProgressId, ToRect(l.ProgressRect));
}

void CMainWnd::ShowIfHidden() {
    if (plat::MainWindowExists() && !plat::MainWindowVisible())
        plat::ShowMainWindow();
}

void CMainWnd::SetRange(int lower, int upper, int step) {
    if (!WindowExists())
        return;
    plat::SetProgressRange(lower, upper);
    m_nLower = lower;
    m_nUpper = upper;
    m_nStep = step;
    plat::SetProgressStep(step);
}

int CMainWnd::SetProgress(int position) {
    if (!WindowExists())
        return m_nPos;
    ShowIfHidden();
    m_nPos = position;
    return plat::SetProgressPosition(position);
}

void CMainWnd::SetNoticeTextFormatted(std::wstring text) {
    if (!WindowExists())
        return;
    // The text has always gone through a buffer of 512 units; a longer one is cut there, never
    // in the middle of a surrogate pair.
    if (text.size() > kNoticeBufferUnits - 1) {
        size_t keep = kNoticeBufferUnits - 1;
        if ((text[keep - 1] & 0xFC00) == 0xD800)
            --keep;
        text.resize(keep);
    }
    plat::SetControlText(kNoticeTextId, text);
}

void CMainWnd::AppendLine(const std::wstring& text) {
    m_csLog += text;
    m_csLog += L"\r\n";
    plat::SetControlText(kLogId, m_csLog);
    plat::ScrollToBottom(kLogId);
    PumpMessages(true);
}

void CMainWnd::ClearLog() {
    m_csLog.clear();
    plat::SetControlText(kLogId, m_csLog);
    plat::ScrollToBottom(kLogId);
    PumpMessages(true);
}

void CMainWnd::PumpMessages(bool escapeEndsProgram) {
    while (!m_bStopPump) {
        plat::WindowMessage message;
        if (!plat::PeekWindowMessage(message))
            return;
        if (escapeEndsProgram && message.kind == plat::WindowMessage::Kind::Char && message.code == kEscape)
            OnExit();
        if (!plat::PumpWindowMessage()) {
            // The quit message is left for the message loop, which never ends on it.
            plat::PostQuitMessage(0);
            return;
        }
    }
}

void CMainWnd::ReadOwnVersions() {
    RefreshOwnVersions(m_csToolVersion, m_csProductVersion);
}

void ShowPackageVersion() {
    if (const auto version = ReadVersionString(L"ProductVersion"))
        theMainWnd.AppendLine(Fmt(L"Firmware package version: %s", *version));
}

void CMainWnd::SavePosition() {
    if (!WindowExists())
        return;
    const plat::Rect rect = plat::MainWindowRect();
    plat::WriteProfileText(L"Settings", L"X", Fmt(L"%d", rect.left), kPositionProfile);
    plat::WriteProfileText(L"Settings", L"Y", Fmt(L"%d", rect.top), kPositionProfile);
}

void CMainWnd::HideWindow() {
    if (plat::MainWindowExists() && plat::MainWindowVisible())
        plat::HideMainWindow();
}

void CMainWnd::DestroyWindow() {
    if (m_bSavePosition)
        SavePosition();
}

void CMainWnd::EndProcess(uint16_t exitCode) {
    DestroyWindow();
    plat::ExitProcess(exitCode);
}

// From here on the window takes no more input: the restore writes lines (which pump) and waits
// (which dispatch), and a second Escape or close must not start the end over.
void CMainWnd::StopTakingInput() {
    m_bStopPump = true;
    plat::SetMessageSource(nullptr);
}

void CMainWnd::OnExit() {
    StopTakingInput();
    // An update left in the middle may have the dock's adapter or the Thunderbolt controller off.
    PutBackWhatTheRunChanged(false);
    if (m_bSavePosition)
        SavePosition();
    HideWindow();
    EndProcess(kExitByExitCommand);
}

void CMainWnd::OnClose() {
    // Closed in the middle of an update, the dock must not stay without its network adapter or its
    // Thunderbolt controller, nor Windows with the update's power settings.
    StopTakingInput();
    PutBackWhatTheRunChanged(true);
    EndProcess(kExitByCloseCommand);
}

void CMainWnd::OnCommand(int controlId) {
    switch (controlId) {
    case kExitId:
        OnExit();
    case kCheckId:
        OnCheck();
        break;
    case kUpdateId:
        OnUpdate();
        break;
    case kAboutId:
        OnAbout();
        break;
    default:
        break;
    }
}

void CMainWnd::OnTimer(int timerId) {
    if (timerId != kButtonsTimer)
        return;
    plat::KillWindowTimer(kButtonsTimer);
    for (int id : {kCheckId, kUpdateId, kAboutId, kExitId})
        plat::EnableControl(id, true);
}

plat::ControlColours CMainWnd::OnCtlColor(int controlId) {
    plat::ControlColours colours;
    switch (controlId) {
    case kNoticeTextId:
    case kNoticeCaptionId:
    case kInfoCaptionId:
        colours.custom = true;
        colours.setText = true;
        colours.text = controlId == kNoticeTextId ? kBlue : kBlack;
        colours.transparent = true;
        colours.background = kPanelGrey;
        break;
    case kLogId:
        // The box's empty area in the grey of its text background, so the two do not differ.
        colours.custom = true;
        colours.background = kPanelGrey;
        break;
    default:
        break;
    }
    return colours;
}
