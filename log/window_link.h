#pragma once
// How the lower layers reach the window without depending on it: the window registers itself
// here when it exists. Until then lines and progress values have nowhere to go.
#include <string>

class WindowLink {
  public:
    virtual ~WindowLink() = default;
    virtual void AppendLine(const std::wstring& line) = 0;
    virtual void SetProgress(int position) = 0;
    // A Yes/No question with the warning icon; false when it cannot be shown.
    virtual bool AskYesNo(const std::wstring& caption, const std::wstring& text) = 0;
    // A message with the error icon and an OK button.
    virtual void ShowError(const std::wstring& caption, const std::wstring& text) = 0;
    // Takes and dispatches what waits for the window, its Escape key included: the waits of a tool
    // run hand the window's messages here, so that Escape acts at any moment of a command.
    virtual void PumpMessages() = 0;
};

void SetWindowLink(WindowLink* window);
WindowLink* GetWindowLink();

// Both do nothing before the window exists.
void SetProgress(int position);
// The progress bar in window mode (RunOptions.gui); console runs show dots instead.
void SetProgressInWindow(int position);
void AppendWindowLine(const std::wstring& line);
