// The desktop view's message box: a modal dialog with the caption, an icon, the text and OK or
// Yes and No, laid out as a Windows message box is (icon and text on a white panel, the buttons
// on the right of a grey band below), in the message font of the screen's DPI.
#include "platform/posix/window_desktop.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

// fl_draw.H brings in the X headers, whose None is a macro that would replace our enumerators'.
#undef None

namespace plat::win::desktop {
namespace {

class BoxIcon : public Fl_Widget {
  public:
    BoxIcon(int x, int y, int size, MessageBoxIcon icon) : Fl_Widget(x, y, size, size), icon_(icon) {}

  protected:
    void draw() override {
        const int s = w();
        const int pen = std::max(2, s / 10);
        switch (icon_) {
        case MessageBoxIcon::Error:
            fl_color(fl_rgb_color(232, 17, 35));
            fl_pie(x(), y(), s, s, 0, 360);
            fl_color(FL_WHITE);
            fl_line_style(FL_SOLID | FL_CAP_ROUND, pen);
            fl_line(x() + s * 3 / 10, y() + s * 3 / 10, x() + s * 7 / 10, y() + s * 7 / 10);
            fl_line(x() + s * 7 / 10, y() + s * 3 / 10, x() + s * 3 / 10, y() + s * 7 / 10);
            fl_line_style(0);
            break;
        case MessageBoxIcon::Warning:
            fl_color(fl_rgb_color(252, 210, 0));
            fl_polygon(x() + s / 2, y() + 1, x() + s - 1, y() + s - 2, x() + 1, y() + s - 2);
            fl_color(fl_rgb_color(120, 90, 0));
            fl_loop(x() + s / 2, y() + 1, x() + s - 1, y() + s - 2, x() + 1, y() + s - 2);
            Mark("!", FL_BLACK, s / 6);
            break;
        case MessageBoxIcon::Information:
            fl_color(fl_rgb_color(0, 103, 192));
            fl_pie(x(), y(), s, s, 0, 360);
            Mark("i", FL_WHITE, 0);
            break;
        case MessageBoxIcon::None:
            break;
        }
    }

  private:
    // One bold letter in the middle of the icon, lowered by drop pixels.
    void Mark(const char* letter, Fl_Color colour, int drop) {
        fl_font(FL_HELVETICA_BOLD, w() * 2 / 3);
        fl_color(colour);
        const int width = static_cast<int>(fl_width(letter));
        const int baseline = y() + (h() + fl_height()) / 2 - fl_descent() + drop / 2;
        fl_draw(letter, x() + (w() - width) / 2, baseline);
    }

    MessageBoxIcon icon_;
};

// The text of the box, line by line, as it was given: no symbols, prefixes or wrapping.
class BoxText : public Fl_Widget {
  public:
    BoxText(int x, int y, int w, int h, std::vector<std::string> lines, Font font)
        : Fl_Widget(x, y, w, h), lines_(std::move(lines)), font_(font) {}

  protected:
    void draw() override {
        fl_push_clip(x(), y(), w(), h());
        fl_font(font_.face, font_.size);
        fl_color(FL_BLACK);
        int baseline = y() + fl_height() - fl_descent();
        for (const auto& line : lines_) {
            fl_draw(line.c_str(), static_cast<int>(line.size()), x(), baseline);
            baseline += fl_height();
        }
        fl_pop_clip();
    }

  private:
    std::vector<std::string> lines_;
    Font font_;
};

struct Outcome {
    MessageBoxButtons buttons = MessageBoxButtons::Ok;
    MessageBoxAnswer answer = MessageBoxAnswer::None;
    Fl_Window* dialog = nullptr;
};

void Answer(Outcome& outcome, MessageBoxAnswer answer) {
    outcome.answer = answer;
    outcome.dialog->hide();
}

void OnOk(Fl_Widget*, void* data) {
    Answer(*static_cast<Outcome*>(data), MessageBoxAnswer::Ok);
}
void OnYes(Fl_Widget*, void* data) {
    Answer(*static_cast<Outcome*>(data), MessageBoxAnswer::Yes);
}
void OnNo(Fl_Widget*, void* data) {
    Answer(*static_cast<Outcome*>(data), MessageBoxAnswer::No);
}
// Escape and the close box: No for a question, OK for a notice.
void OnDismiss(Fl_Widget*, void* data) {
    auto& outcome = *static_cast<Outcome*>(data);
    Answer(outcome,
           outcome.buttons == MessageBoxButtons::YesNo ? MessageBoxAnswer::No : MessageBoxAnswer::Ok);
}

int TextWidth(const std::string& text) {
    return static_cast<int>(std::ceil(fl_width(text.c_str(), static_cast<int>(text.size()))));
}

// The text's lines, each wrapped at blanks to the width as a message box wraps it (in the current
// font); a word wider than that is broken where it reaches the edge.
std::vector<std::string> WrapLines(const std::string& text, int width) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        std::string rest = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        while (TextWidth(rest) > width) {
            // The longest head that fits, then back to its last blank if it has one.
            size_t fit = 0;
            for (size_t n = 1; n <= rest.size(); ++n) {
                if (n < rest.size() && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80)
                    continue; // the head would end inside a UTF-8 sequence
                if (TextWidth(rest.substr(0, n)) > width)
                    break;
                fit = n;
            }
            fit = std::max<size_t>(fit, 1);
            const size_t blank = rest.rfind(' ', fit);
            const size_t cut = blank != std::string::npos && blank > 0 ? blank : fit;
            lines.push_back(rest.substr(0, cut));
            rest.erase(0, cut);
            if (!rest.empty() && rest[0] == ' ')
                rest.erase(0, 1);
        }
        lines.push_back(rest);
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

} // namespace

MessageBoxAnswer RunMessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon,
                               MessageBoxButtons buttons, const Fl_Window* owner, int dpi) {
    const auto px = [dpi](double at96) { return static_cast<int>(std::lround(at96 * dpi / 96.0)); };
    const Font font = MessageFont(dpi);
    int areaX = 0;
    int areaY = 0;
    int areaW = 0;
    int areaH = 0;
    Fl::screen_work_area(areaX, areaY, areaW, areaH, 0);

    fl_font(font.face, font.size);
    const std::vector<std::string> lines =
        WrapLines(text, std::max(px(120), std::min(px(500), areaW * 5 / 8)));
    int textWidth = 0;
    for (const auto& line : lines)
        textWidth = std::max(textWidth, TextWidth(line));
    const int textHeight = static_cast<int>(lines.size()) * fl_height();

    const int margin = px(24);
    const int iconSize = icon == MessageBoxIcon::None ? 0 : px(32);
    const int iconGap = icon == MessageBoxIcon::None ? 0 : px(12);
    const int panelH = std::max(iconSize, textHeight) + 2 * margin;
    const int buttonW = px(88);
    const int buttonH = px(26);
    const int buttonGap = px(10);
    const int bandH = buttonH + 2 * px(12);
    const int count = buttons == MessageBoxButtons::YesNo ? 2 : 1;
    const int buttonsW = count * buttonW + (count - 1) * buttonGap;
    const int width =
        std::min(std::max({margin + iconSize + iconGap + textWidth + margin, buttonsW + 2 * px(12), px(180)}),
                 std::max(px(180), areaW));
    const int height = panelH + bandH;

    Outcome outcome;
    outcome.buttons = buttons;
    auto dialog = std::make_unique<Fl_Double_Window>(width, height);
    dialog->end();
    outcome.dialog = dialog.get();
    dialog->copy_label(caption.c_str());
    dialog->callback(OnDismiss, &outcome);
    dialog->set_modal();
    dialog->size_range(width, height, width, height);

    // The widgets leave the dialog as they go, before it goes (declared after it).
    std::vector<std::unique_ptr<Fl_Widget>> parts;
    auto panel = std::make_unique<Fl_Box>(0, 0, width, panelH);
    panel->box(FL_FLAT_BOX);
    panel->color(FL_WHITE);
    dialog->add(panel.get());
    parts.push_back(std::move(panel));
    if (iconSize > 0) {
        auto mark = std::make_unique<BoxIcon>(margin, margin + std::max(0, (textHeight - iconSize) / 2),
                                              iconSize, icon);
        dialog->add(mark.get());
        parts.push_back(std::move(mark));
    }
    const int textX = margin + iconSize + iconGap;
    auto body = std::make_unique<BoxText>(textX, margin + std::max(0, (iconSize - textHeight) / 2),
                                          std::max(1, width - textX - margin / 2), std::max(1, textHeight),
                                          lines, font);
    dialog->add(body.get());
    parts.push_back(std::move(body));

    const int buttonY = panelH + (bandH - buttonH) / 2;
    int buttonX = width - px(12) - buttonsW;
    Fl_Button* focus = nullptr;
    const auto addButton = [&](std::unique_ptr<Fl_Button> button, Fl_Callback* onClick, int key) {
        button->labelfont(font.face);
        button->labelsize(font.size);
        button->callback(onClick, &outcome);
        if (key)
            button->shortcut(key);
        dialog->add(button.get());
        if (!focus)
            focus = button.get();
        parts.push_back(std::move(button));
        buttonX += buttonW + buttonGap;
    };
    if (buttons == MessageBoxButtons::YesNo) {
        addButton(std::make_unique<Fl_Return_Button>(buttonX, buttonY, buttonW, buttonH, "&Yes"), OnYes, 'y');
        addButton(std::make_unique<Fl_Button>(buttonX, buttonY, buttonW, buttonH, "&No"), OnNo, 'n');
    } else {
        addButton(std::make_unique<Fl_Return_Button>(buttonX, buttonY, buttonW, buttonH, "OK"), OnOk, 0);
    }

    int x = areaX + (areaW - width) / 2;
    int y = areaY + (areaH - height) / 2;
    if (owner) {
        x = owner->x() + (owner->w() - width) / 2;
        y = owner->y() + (owner->h() - height) / 2;
    }
    dialog->position(std::max(areaX, x), std::max(areaY, y));
    dialog->show();
    if (focus)
        focus->take_focus();
    while (dialog->shown())
        Fl::wait();
    return outcome.answer;
}

} // namespace plat::win::desktop
